"""Expected table results computed independently: aggregates with
statistics, rounding with decimal, CSV read back with csv. Reads one JSON
request on stdin, writes one JSON answer."""
import csv
import io
import json
import math
import statistics
import sys
from decimal import Decimal, ROUND_CEILING, ROUND_FLOOR, ROUND_HALF_UP


def fmt(v):
    if math.isnan(v):
        return "NaN"
    if v == int(v):
        return str(int(v))
    # Two decimals of the double's exact value, halves away from zero.
    return format(Decimal(v).quantize(Decimal("0.01"), ROUND_HALF_UP), "f")


def number(text):
    t = text.strip()
    if not t or t.startswith("="):
        return None
    try:
        return float(t)
    except ValueError:
        return None


def aggregates(column):
    # Formula cells are "=a*b" of whole numbers.
    values, non_empty = [], 0
    for cell in column:
        if cell.strip():
            non_empty += 1
        if cell.strip().startswith("="):
            a, b = cell.strip()[1:].split("*")
            values.append(float(int(a) * int(b)))
        elif number(cell) is not None:
            values.append(number(cell))
    out = {"COUNTA": str(non_empty)}
    if not values:
        out.update({k: "#VALUE!" for k in ["SUM", "AVERAGE", "MIN", "MAX", "MEDIAN", "STDEV", "PRODUCT"]})
        out["COUNT"] = "0"
        return out
    out["SUM"] = fmt(math.fsum(values))
    out["AVERAGE"] = fmt(statistics.mean(values))
    out["COUNT"] = str(len(values))
    out["MIN"] = fmt(min(values))
    out["MAX"] = fmt(max(values))
    out["MEDIAN"] = fmt(statistics.median(values))
    out["STDEV"] = fmt(statistics.stdev(values)) if len(values) > 1 else "#VALUE!"
    out["PRODUCT"] = fmt(math.prod(values))
    return out


def rounded(value_text, digits_text, mode):
    digits = abs(int(Decimal(digits_text).quantize(Decimal(1), ROUND_HALF_UP)))
    quantum = Decimal(1).scaleb(-digits)
    rounding = {"ROUND": ROUND_HALF_UP, "ROUNDUP": ROUND_CEILING, "ROUNDDOWN": ROUND_FLOOR}[mode]
    r = Decimal(value_text).quantize(quantum, rounding)
    text = format(r, "f")
    if "." in text:
        text = text.rstrip("0").rstrip(".")
    if text in ("", "-0"):
        text = "0"
    return text


def main():
    request = json.load(sys.stdin)
    answer = {
        "aggregates": [aggregates(c) for c in request.get("columns", [])],
        "rounding": [rounded(v, d, m) for v, d, m in request.get("rounding", [])],
        "csv": list(csv.reader(io.StringIO(request.get("csv", ""), newline=""))),
    }
    json.dump(answer, sys.stdout)


main()
