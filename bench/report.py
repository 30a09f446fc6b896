#!/usr/bin/env python3
"""Pairs the benchmark results of one run and prints the table of ratios.

    report.py --out results.json RESULT.json... [--probe PROBE.jsonl]... [--runtime JVM.json]...

RESULT.json are Google Benchmark JSON outputs (--benchmark_out_format=json). A benchmark that ran
in several rounds (a name part round:K) counts by its median over the rounds, and a ratio is the
median of the ratios of the rounds. Benchmarks are paired by name:
    <name>/adapter  against  <name>/bare         ratio adapter / bare
    <name>/level:N  against  <name>/level:2      ratio to trace level 2
    <name>/threads:N against <name>/threads:1    ratio to one thread
PROBE.jsonl are the lines that `zelisr_bench_jvm --memory-probe N` prints. With two or more
--runtime files (zelisr_bench_jvm run on each Java runtime, `--jvm=PATH`), section 8 sets the JVM
rows of each runtime side by side: adapter time and adapter/bare ratio, per runtime. --stats-off and
--stats-on files (given in alternating rounds: the build without the operation statistics, then the
build with them) make section 9: the time of each row with the statistics over its time without.
"""
import argparse
import json
import statistics
import sys

TO_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
SKIP = ("min_time:", "iterations:", "repeats:")

GOAL_JVM = 1.10
GOAL_LIST = 1.05
GOAL_SCALE = 1.10  # a listing's per-element growth from 10^3 to 10^6: the adapter's over bare JNI's
GOAL_MEM = 1.15
GOAL_TRACE = 2.0
GOAL_STATS = 1.02  # with the operation statistics over without
GOAL_EXTRA_MIB = 16.0  # the constant allowed beside the result of a listing


def parse_name(run_name):
    """(base, params, variant, level, threads, round) of a benchmark's run name."""
    base, params, variant, level, threads, rnd = None, [], None, None, 1, 0
    for token in run_name.split("/"):
        if base is None:
            base = token
        elif token.startswith("round:"):
            rnd = int(token[6:])
        elif token in ("adapter", "bare"):
            variant = token
        elif token.startswith("level:"):
            level = int(token[6:])
        elif token.startswith("threads:"):
            threads = int(token[8:])
        elif token == "real_time" or token.startswith(SKIP):
            continue
        else:
            params.append(token)
    return base, "/".join(params), variant, level, threads, rnd


class Measured:
    """One benchmark over its rounds: medians of its figures, and its figure of each round."""

    def __init__(self, by_round):
        self.by_round = by_round

    def __getitem__(self, key):
        value = self.get(key)
        if value is None:
            raise KeyError(key)
        return value

    def get(self, key, default=None):
        values = [e[key] for e in self.by_round.values() if e.get(key) is not None]
        return statistics.median(values) if values else default


def ratio(a, b, key="ns"):
    """Median over the rounds that both ran of a's figure over b's."""
    if not a or not b:
        return None
    rounds = [r for r in a.by_round if r in b.by_round and b.by_round[r].get(key)]
    values = [a.by_round[r][key] / b.by_round[r][key] for r in rounds if a.by_round[r].get(key) is not None]
    return statistics.median(values) if values else None


def load(paths):
    results, context = {}, {}
    for path in paths:
        with open(path) as f:
            text = f.read()
        if not text.strip():
            continue  # a filter that selected nothing in that executable
        data = json.loads(text)
        context = context or data.get("context", {})
        rows = data.get("benchmarks", [])
        medians = [r for r in rows if r.get("run_type") == "aggregate" and r.get("aggregate_name") == "median"]
        for r in medians or [r for r in rows if r.get("run_type", "iteration") == "iteration"]:
            if r.get("error_occurred"):
                print(f"error in {r['name']}: {r.get('error_message')}", file=sys.stderr)
                continue
            scale = TO_NS[r.get("time_unit", "ns")]
            entry = dict(r)
            entry["ns"] = r["real_time"] * scale
            *key, rnd = parse_name(r.get("run_name", r["name"]))
            results.setdefault(tuple(key), {})[rnd] = entry
    return {k: Measured(v) for k, v in results.items()}, context


def fmt_ns(ns):
    if ns is None:
        return "-"
    if ns >= 1e6:
        return f"{ns / 1e6:.2f} ms"
    if ns >= 1e3:
        return f"{ns / 1e3:.2f} us"
    return f"{ns:.1f} ns"


def fmt(x, digits=2):
    return "-" if x is None else f"{x:.{digits}f}"


def verdict(value, limit):
    if value is None:
        return "n/a"
    return "ok" if value <= limit else "MISSED"


def table(title, header, rows):
    print()
    print(title)
    widths = [max(len(str(c)) for c in col) for col in zip(header, *rows)] if rows else [len(h) for h in header]
    line = "  ".join(h.ljust(w) for h, w in zip(header, widths))
    print(line)
    print("-" * len(line))
    for row in rows:
        print("  ".join(str(c).rjust(w) if i else str(c).ljust(w) for i, (c, w) in enumerate(zip(row, widths))))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("--probe", action="append", default=[])
    ap.add_argument("--runtime", action="append", default=[])
    ap.add_argument("--stats-off", action="append", default=[])
    ap.add_argument("--stats-on", action="append", default=[])
    ap.add_argument("results", nargs="*")
    args = ap.parse_args()

    results, context = load(args.results)
    pairs = {}  # (base, params) -> {(variant, level, threads): Measured}
    for (base, params, variant, level, threads), measured in results.items():
        pairs.setdefault((base, params), {})[(variant, level, threads)] = measured

    def get(base, params, variant=None, level=None, threads=1):
        return pairs.get((base, params), {}).get((variant, level, threads))

    def allocs(e):
        return e.get("allocs_per_op") if e else None

    out = {"context": context, "goals": {}, "sections": {}}
    goals = out["goals"]

    # 1. JVM-backed single operations.
    rows, data = [], []
    for base, params in sorted(pairs):
        if not base.startswith("BM_jvm_") or base.startswith(("BM_jvm_str_", "BM_jvm_list_", "BM_jvm_threads_",
                                                               "BM_jvm_part_")):
            continue
        a, b = get(base, params, "adapter"), get(base, params, "bare")
        r = ratio(a, b)
        op = base[len("BM_jvm_"):]
        rows.append([op, fmt_ns(a and a["ns"]), fmt_ns(b and b["ns"]), fmt(r), fmt(allocs(a), 1), fmt(allocs(b), 1),
                     verdict(r, GOAL_JVM)])
        data.append({"op": op, "adapter_ns": a and a["ns"], "bare_ns": b and b["ns"], "ratio": r,
                     "adapter_allocs_per_op": allocs(a), "bare_allocs_per_op": allocs(b), "goal": GOAL_JVM})
        goals[f"jvm {op}"] = verdict(r, GOAL_JVM)
    table(f"1. JVM-backed operations, short strings, trace level 2 (goal: adapter/bare <= {GOAL_JVM})",
          ["operation", "adapter", "bare JNI", "ratio", "allocs adapter", "allocs bare", "goal"], rows)
    out["sections"]["jvm_operations"] = data

    # 2. String crossing.
    rows, data = [], []
    for base, params in sorted(pairs):
        if base != "BM_jvm_str_getBTD":
            continue
        a, b = get(base, params, "adapter"), get(base, params, "bare")
        r = ratio(a, b)
        rows.append([params, fmt_ns(a and a["ns"]), fmt_ns(b and b["ns"]), fmt(r), verdict(r, GOAL_JVM)])
        data.append({"content": params, "adapter_ns": a and a["ns"], "bare_ns": b and b["ns"], "ratio": r})
        goals[f"getBTD {params}"] = verdict(r, GOAL_JVM)
    table(f"2. String crossing: getBTD, content both ways (goal: adapter/bare <= {GOAL_JVM})",
          ["content", "adapter", "bare JNI", "ratio", "goal"], rows)
    out["sections"]["string_crossing"] = data

    # 3. Listings: time per element.
    rows, data, scale_rows = [], [], []
    listing_ops = sorted({b for b, _ in pairs if b.startswith("BM_jvm_list_")})
    for base in listing_ops:
        op = base[len("BM_jvm_list_"):]
        sizes = sorted(int(p) for b, p in pairs if b == base)
        per = {}
        for n in sizes:
            a, b = get(base, str(n), "adapter"), get(base, str(n), "bare")
            pa = a["ns"] / n if a else None
            pb = b["ns"] / n if b else None
            r = ratio(a, b)
            per[n] = (pa, pb)
            check = verdict(r, GOAL_LIST) if n == 100000 else ""
            if check:
                goals[f"list {op} 10^5"] = check
            rows.append([op, f"{n:,}", fmt_ns(pa), fmt_ns(pb), fmt(r), check])
            data.append({"op": op, "records": n, "adapter_ns_per_element": pa, "bare_ns_per_element": pb,
                         "ratio": r, "adapter_allocs_per_call": allocs(a), "bare_allocs_per_call": allocs(b)})
        if sizes and sizes[0] == 1000 and sizes[-1] == 1000000:
            sa = per[1000000][0] / per[1000][0] if per[1000][0] and per[1000000][0] else None
            sb = per[1000000][1] / per[1000][1] if per[1000][1] and per[1000000][1] else None
            # Bare JNI's cost per element grows too (the Java heap sets that); what the adapter
            # controls is how much more its own grows.
            rel = sa / sb if sa and sb else None
            scale_rows.append([op, fmt(sa), fmt(sb), fmt(rel), verdict(rel, GOAL_SCALE)])
            goals[f"list {op} 10^6/10^3 per element, adapter over bare"] = verdict(rel, GOAL_SCALE)
            out["sections"].setdefault("listing_scale", []).append(
                {"op": op, "adapter_1e6_over_1e3": sa, "bare_1e6_over_1e3": sb, "adapter_over_bare": rel,
                 "goal": GOAL_SCALE})
    table(f"3. Listings, time per element (goal: adapter/bare <= {GOAL_LIST} at 10^5)",
          ["listing", "records", "adapter", "bare JNI", "ratio", "goal"], rows)
    table(f"3b. Per-element cost at 10^6 over 10^3 (goal: adapter's growth / bare JNI's growth <= {GOAL_SCALE})",
          ["listing", "adapter", "bare JNI", "adapter/bare", "goal"], scale_rows)
    out["sections"]["listings"] = data

    # 3c. Memory of the listings.
    probes = []
    for path in args.probe:
        with open(path) as f:
            probes += [json.loads(line) for line in f if line.startswith("{")]
    if probes:
        rows = []
        mib = 1024.0 * 1024.0
        for p in probes:
            # Extra: what the call held at its peak beyond the result that it returned.
            extra_rss = (p["peak_rss_bytes"] - p["rss_after_bytes"]) / mib
            extra_heap = (p["peak_heap_bytes"] - p["heap_after_bytes"]) / mib
            p["extra_rss_mib"], p["extra_heap_mib"] = extra_rss, extra_heap
            check = verdict(extra_rss, GOAL_EXTRA_MIB) if p["variant"] == "adapter" else ""
            if check and p["records"] >= 1000000:
                goals[f"list {p['op']} 10^6 memory"] = check
            rows.append([p["op"], f"{p['records']:,}", p["variant"], fmt(p["result_bytes"] / mib, 1),
                         fmt(p["rss_after_bytes"] / mib, 1), fmt(p["peak_rss_bytes"] / mib, 1), fmt(extra_rss, 1),
                         fmt(p["peak_heap_bytes"] / mib, 1), fmt(extra_heap, 1), check])
        table(f"3c. Listing memory in MiB, above the state before the call (goal: peak RSS - resident result <= "
              f"{GOAL_EXTRA_MIB:.0f} MiB)",
              ["listing", "records", "variant", "result heap", "result RSS", "peak RSS", "extra RSS",
               "peak heap", "extra heap", "goal"], rows)
        out["sections"]["listing_memory"] = probes

    # 4. In-memory registry.
    rows, data = [], []
    for base, params in sorted(pairs, key=lambda k: (k[0], int(k[1]) if k[1].isdigit() else 0)):
        if not base.startswith("BM_mem_") or "_part_" in base:
            continue
        a, b = get(base, params, "adapter"), get(base, params, "bare")
        r = ratio(a, b)
        op = base[len("BM_mem_"):]
        rows.append([op, f"{int(params):,}", fmt_ns(a and a["ns"]), fmt_ns(b and b["ns"]), fmt(r),
                     fmt(allocs(a), 1), fmt(allocs(b), 1), verdict(r, GOAL_MEM)])
        data.append({"op": op, "records": int(params), "adapter_ns": a and a["ns"], "bare_ns": b and b["ns"],
                     "ratio": r, "adapter_allocs_per_op": allocs(a), "bare_allocs_per_op": allocs(b)})
        goals[f"memory {op} {params}"] = verdict(r, GOAL_MEM)
    table(f"4. In-memory registry against a bare std::map (goal: adapter/bare <= {GOAL_MEM})",
          ["operation", "records", "adapter", "bare map", "ratio", "allocs adapter", "allocs bare", "goal"], rows)
    out["sections"]["in_memory"] = data

    # 5. Tracing.
    rows, data = [], []
    for base, params in sorted(pairs):
        if not base.startswith("BM_trace_"):
            continue
        levels = {lv: get(base, params, None, lv) for lv in (2, 3, 4)}
        l2 = levels[2]
        r3, r4 = ratio(levels[3], l2), ratio(levels[4], l2)
        what = base[len("BM_trace_"):].replace("_", " ", 1)
        a2 = allocs(l2)
        rec2 = l2.get("records_per_op") if l2 else None
        ok2 = "ok" if a2 is not None and rec2 == 0 and (what.startswith("mem") and a2 < 0.01 or
                                                        not what.startswith("mem")) else "MISSED"
        rows.append([what, fmt_ns(l2 and l2["ns"]), fmt_ns(levels[3] and levels[3]["ns"]),
                     fmt_ns(levels[4] and levels[4]["ns"]), fmt(r3), fmt(r4), verdict(r4, GOAL_TRACE),
                     fmt(a2, 2), fmt(allocs(levels[3]), 2), fmt(allocs(levels[4]), 2),
                     "/".join(fmt(levels[lv].get("records_per_op") if levels[lv] else None, 0) for lv in (2, 3, 4)),
                     ok2])
        data.append({"op": what, **{f"level{lv}_ns": levels[lv] and levels[lv]["ns"] for lv in (2, 3, 4)},
                     "level3_over_level2": r3, "level4_over_level2": r4,
                     **{f"level{lv}_allocs_per_op": allocs(levels[lv]) for lv in (2, 3, 4)},
                     **{f"level{lv}_records_per_op": levels[lv] and levels[lv].get("records_per_op")
                        for lv in (2, 3, 4)}})
        goals[f"trace {what} level 4 / level 2"] = verdict(r4, GOAL_TRACE)
        goals[f"trace {what} level 2: no allocation, no record"] = ok2
    table(f"5. Tracing with a discarding sink (goals: level 4 <= {GOAL_TRACE:.0f}x level 2; level 2 writes no "
          "record and, for the in-memory op, allocates nothing)",
          ["operation", "level 2", "level 3", "level 4", "3/2", "4/2", "goal", "allocs L2", "allocs L3",
           "allocs L4", "records L2/3/4", "level 2"], rows)
    out["sections"]["tracing"] = data

    # 6. Threads.
    rows, data = [], []
    for base, params in sorted(pairs):
        if not base.startswith("BM_jvm_threads_"):
            continue
        op = base[len("BM_jvm_threads_"):]
        counts = sorted({t for (v, lv, t) in pairs[(base, params)]})
        one = {v: get(base, params, v, None, 1) for v in ("adapter", "bare")}
        previous, grows = None, True
        for n in counts:
            a, b = get(base, params, "adapter", None, n), get(base, params, "bare", None, n)
            ta = a.get("items_per_second") if a else None
            tb = b.get("items_per_second") if b else None
            ra = ratio(a, one["adapter"], "items_per_second")
            rb = ratio(b, one["bare"], "items_per_second")
            if previous is not None and ta is not None and ta <= previous:
                grows = False
            previous = ta
            rows.append([op, n, f"{ta / 1e6:.3f}" if ta else "-", fmt(ra), f"{tb / 1e6:.3f}" if tb else "-",
                         fmt(rb), fmt(ratio(a, b, "items_per_second"))])
            data.append({"op": op, "threads": n, "adapter_ops_per_s": ta, "adapter_over_one_thread": ra,
                         "bare_ops_per_s": tb, "bare_over_one_thread": rb})
        goals[f"threads {op}: throughput grows up to {counts[-1]} threads"] = "ok" if grows else "MISSED"
    table("6. Threads: throughput in million operations per second (goal: adapter throughput grows up to the "
          "core count)", ["operation", "threads", "adapter Mops/s", "x 1 thread", "bare Mops/s", "x 1 thread",
                          "adapter/bare"], rows)
    out["sections"]["threads"] = data

    # 7. Steps of an operation: single JNI steps (the BM_*_part_* benchmarks).
    rows, data = [], []
    for base, params in sorted(pairs):
        if "_part_" not in base:
            continue
        a, b = get(base, params, "adapter"), get(base, params, "bare")
        step = base[len("BM_"):].replace("_part_", " ") + (" " + params if params else "")
        diff = a["ns"] - b["ns"] if a and b else None
        rows.append([step, fmt_ns(a and a["ns"]), fmt_ns(b and b["ns"]), fmt_ns(diff), fmt(allocs(a), 1),
                     fmt(allocs(b), 1)])
        data.append({"step": step, "adapter_ns": a and a["ns"], "bare_ns": b and b["ns"], "difference_ns": diff,
                     "adapter_allocs": allocs(a), "bare_allocs": allocs(b)})
    table("7. Steps of an operation (what the adapter does, against the least a caller does in its place)",
          ["step", "adapter", "bare", "difference", "allocs adapter", "allocs bare"], rows)
    out["sections"]["steps"] = data

    # 8. The JVM rows on each Java runtime.
    if len(args.runtime) >= 2:
        runtimes = []
        for path in args.runtime:
            measured, ctx = load([path])
            library = ctx.get("jvm_library", path)
            # .../<java home>/lib/server/libjvm.so: the Java home's folder names the runtime.
            parts = library.split("/")
            name = parts[-4] if len(parts) >= 4 and parts[-3:-1] == ["lib", "server"] else library
            by_pair = {}
            for (base, params, variant, level, threads), m in measured.items():
                if base.startswith("BM_jvm_") and variant and level is None:
                    by_pair.setdefault((base, params, threads), {})[variant] = m
            runtimes.append((name, by_pair))
        keys = sorted({k for _, by_pair in runtimes for k in by_pair},
                      key=lambda k: (k[0], int(k[1]) if k[1].isdigit() else 0, k[1], k[2]))
        rows, data = [], []
        for base, params, threads in keys:
            label = base[len("BM_jvm_"):] + (f" {params}" if params else "") + (f" threads:{threads}" if threads > 1 else "")
            row, entry = [label], {"benchmark": label}
            for name, by_pair in runtimes:
                pair = by_pair.get((base, params, threads), {})
                a, b = pair.get("adapter"), pair.get("bare")
                r = ratio(a, b)
                row += [fmt_ns(a and a["ns"]), fmt_ns(b and b["ns"]), fmt(r)]
                entry[name] = {"adapter_ns": a and a["ns"], "bare_ns": b and b["ns"], "ratio": r}
            rows.append(row)
            data.append(entry)
        header = ["benchmark"]
        for name, _ in runtimes:
            header += [f"adapter {name}", "bare", "ratio"]
        table("8. The JVM rows on each Java runtime (time per call; listings per call; ratio adapter/bare)",
              header, rows)
        out["sections"]["runtimes"] = {"runtimes": [name for name, _ in runtimes], "rows": data}

    # 9. What the operation statistics cost: the same rows built with and without them.
    if args.stats_off and len(args.stats_off) == len(args.stats_on):
        per_row = {}  # label -> ([time without], [time with], [ratio of the round])
        for off_path, on_path in zip(args.stats_off, args.stats_on):
            off, _ = load([off_path])
            on, _ = load([on_path])
            for key in sorted(set(off) & set(on)):
                base, params, variant, level, threads = key
                if variant == "bare" or level is not None:
                    continue
                a, b = on[key], off[key]
                if threads > 1:
                    # Thread rows: time per operation from the throughput.
                    ta, tb = a.get("items_per_second"), b.get("items_per_second")
                    if not ta or not tb:
                        continue
                    with_ns, without_ns = 1e9 / ta, 1e9 / tb
                else:
                    with_ns, without_ns = a["ns"], b["ns"]
                label = base[len("BM_"):] + (f" {params}" if params else "") + (f" threads:{threads}" if threads > 1 else "")
                entry = per_row.setdefault(label, ([], [], [], threads))
                entry[0].append(without_ns)
                entry[1].append(with_ns)
                entry[2].append(with_ns / without_ns)
        rows, data = [], []
        for label, (without, with_, ratios, threads) in sorted(per_row.items()):
            r = statistics.median(ratios)
            judged = label.startswith(("mem_btdExists", "jvm_btdExists")) or threads == 15
            rows.append([label, fmt_ns(statistics.median(without)), fmt_ns(statistics.median(with_)), fmt(r, 3),
                         verdict(r, GOAL_STATS) if judged else ""])
            data.append({"benchmark": label, "without_ns": statistics.median(without),
                         "with_ns": statistics.median(with_), "ratio": r, "rounds": len(ratios)})
            if judged:
                goals[f"statistics {label} <= {GOAL_STATS}"] = verdict(r, GOAL_STATS)
        rounds = max((len(entry[2]) for entry in per_row.values()), default=0)
        table(f"9. Operation statistics: time per call with them over without, median of {rounds} "
              f"alternating rounds (goal: btdExists and the 15-thread rows <= {GOAL_STATS})",
              ["benchmark", "without", "with", "ratio", "goal"], rows)
        out["sections"]["statistics"] = data

    missed = [k for k, v in goals.items() if v == "MISSED"]
    print()
    print(f"goals: {sum(v == 'ok' for v in goals.values())} met, {len(missed)} missed"
          + (": " + "; ".join(missed) if missed else ""))
    with open(args.out, "w") as f:
        json.dump(out, f, indent=1)
    print(f"written: {args.out}")


if __name__ == "__main__":
    main()
