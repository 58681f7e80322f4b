// MathJax keeps a node's attributes as a chain of four objects, each the
// prototype of the next, and writes to the inner ones after the chain is
// built. JavaScript engines pay for every write to an object that is a
// prototype (Qt's more with every object of its heap; V8 still takes twice
// the time per formula). This form keeps the four levels as separate plain
// objects and walks the chain itself; lookups give the same values in the
// same cases, so the output is unchanged.
import {Attributes as ChainedAttributes, INHERIT} from 'mathjax-full/js/core/MmlTree/Attributes.js';

export {INHERIT};

const own = Object.prototype.hasOwnProperty;

export class FlatAttributes {
  constructor(defaults, global) {
    this.global = global;
    this.defaults = Object.create(global);
    Object.assign(this.defaults, defaults);
    this.inherited = {};
    this.attributes = {};
  }

  // The value the chain attributes -> inherited -> defaults -> global gives.
  lookup(name) {
    if (own.call(this.attributes, name)) return this.attributes[name];
    return this.lookupInherited(name);
  }

  lookupInherited(name) {
    if (own.call(this.inherited, name)) return this.inherited[name];
    return this.defaults[name];
  }

  set(name, value) {
    this.attributes[name] = value;
  }

  setList(list) {
    Object.assign(this.attributes, list);
  }

  get(name) {
    let value = this.lookup(name);
    if (value === INHERIT) {
      value = this.global[name];
    }
    return value;
  }

  getExplicit(name) {
    if (!own.call(this.attributes, name)) {
      return undefined;
    }
    return this.attributes[name];
  }

  getList(...names) {
    const values = {};
    for (const name of names) {
      values[name] = this.get(name);
    }
    return values;
  }

  setInherited(name, value) {
    this.inherited[name] = value;
  }

  getInherited(name) {
    return this.lookupInherited(name);
  }

  getDefault(name) {
    return this.defaults[name];
  }

  isSet(name) {
    return own.call(this.attributes, name) || own.call(this.inherited, name);
  }

  hasDefault(name) {
    return (name in this.defaults);
  }

  getExplicitNames() {
    return Object.keys(this.attributes);
  }

  getInheritedNames() {
    return Object.keys(this.inherited);
  }

  getDefaultNames() {
    return Object.keys(this.defaults);
  }

  getGlobalNames() {
    return Object.keys(this.global);
  }

  getAllAttributes() {
    return this.attributes;
  }

  getAllInherited() {
    return this.inherited;
  }

  getAllDefaults() {
    return this.defaults;
  }

  getAllGlobals() {
    return this.global;
  }
}

// The chained form stays reachable so that a check can compare both outputs.
let useFlat = true;

export function setFlatAttributes(flat) {
  useFlat = !!flat;
}

// `new Attributes(...)` returns whichever form is in force.
export function Attributes(defaults, global) {
  return useFlat ? new FlatAttributes(defaults, global) : new ChainedAttributes(defaults, global);
}
