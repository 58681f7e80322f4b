#!/usr/bin/env python3
"""Writes hierarchy_oracle.json: layered DAGs, their topological generations
from networkx, and the edge crossings of Graphviz dot's drawing of the same
graph, so the layered tag map can be held against both without either tool
installed where the tests run. Run it again after changing the fixtures:
    python3 tests/ui/tag_center/hierarchy_oracle.py
"""
import json
import os
import random
import subprocess

import networkx as nx


def layered_dag(seed, levels, width, extra):
    """Nodes on `levels` levels; every node below the first has a parent on the
    level above, and every edge joins two neighbouring levels, so the longest
    path layering and dot's ranking agree."""
    rnd = random.Random(seed)
    rows = [[f"n{l}_{i}" for i in range(rnd.randint(max(1, width // 2), width))] for l in range(levels)]
    edges = []
    for l in range(1, levels):
        for child in rows[l]:
            parents = rnd.sample(rows[l - 1], min(len(rows[l - 1]), 1 + (rnd.random() < extra)))
            edges += [[p, child] for p in parents]
    nodes = [n for row in rows for n in row]
    rnd.shuffle(nodes)
    return nodes, edges


def crossings(pos, layer, edges):
    count = 0
    for i, (a, b) in enumerate(edges):
        for c, d in edges[i + 1:]:
            if layer[a] != layer[c]:
                continue
            if (pos[a] - pos[c]) * (pos[b] - pos[d]) < 0:
                count += 1
    return count


def dot_positions(nodes, edges):
    lines = ["digraph G {", "node [shape=box width=0.9 height=0.28 fixedsize=true];"]
    lines += [f'"{n}";' for n in nodes]
    lines += [f'"{a}" -> "{b}";' for a, b in edges]
    lines.append("}")
    out = subprocess.run(["dot", "-Tplain"], input="\n".join(lines), capture_output=True, text=True, check=True).stdout
    pos = {}
    for line in out.splitlines():
        parts = line.split()
        if parts and parts[0] == "node":
            pos[parts[1].strip('"')] = float(parts[2])
    return pos


def main():
    fixtures = []
    for seed, levels, width, extra in [(1, 3, 6, 0.3), (2, 4, 8, 0.4), (3, 5, 10, 0.5), (4, 6, 12, 0.5), (5, 4, 16, 0.6)]:
        nodes, edges = layered_dag(seed, levels, width, extra)
        g = nx.DiGraph()
        g.add_nodes_from(nodes)
        g.add_edges_from(edges)
        generations = [sorted(gen) for gen in nx.topological_generations(g)]
        layer = {n: i for i, gen in enumerate(generations) for n in gen}
        fixtures.append({
            "name": f"layered_{seed}",
            "nodes": nodes,
            "edges": edges,
            "generations": generations,
            "dot_crossings": crossings(dot_positions(nodes, edges), layer, edges),
        })
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "hierarchy_oracle.json"), "w") as f:
        json.dump({"networkx": nx.__version__, "fixtures": fixtures}, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
