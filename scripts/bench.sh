#!/usr/bin/env bash
# Builds in release mode, runs the benchmark suite (the adapter and its bare baselines in the same
# executables) and prints the table of ratios; the table is also written as JSON to
# build/release/bench/results.json. The JVM benchmarks run on the default JVM (JAVA_HOME, else the
# JDK of the build) and again on a second Java runtime where it is installed (ZELISR_BENCH_SECOND_JVM,
# default /usr/lib/jvm/temurin-25-jdk-amd64; empty: none), side by side in section 8. Section 9 sets
# the rows the operation statistics could slow (btdExists on both registries, the thread rows) beside
# the same build with the statistics compiled out (build/release-nostats), in alternating rounds
# (each round runs both builds, in the order opposite to the round before).
#   scripts/bench.sh                 the whole suite (about 10 minutes on 2 cores)
#   scripts/bench.sh --quick         one short round of everything: a smoke run
#   scripts/bench.sh --stats         section 9 alone
#   scripts/bench.sh ARGS...         ARGS go to both benchmark executables, e.g.
#                                    --benchmark_filter=getBTD (memory probes are then skipped)
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=3
min_time=0.2
probes=(100000 1000000)
stats_only=0
if [ "${1:-}" = "--stats" ]; then
  shift
  stats_only=1
  probes=()
elif [ "${1:-}" = "--quick" ]; then
  shift
  rounds=1
  min_time=0.05
  probes=(100000)
fi
[ $# -eq 0 ] || probes=()

scripts/install-deps.sh --bench
jobs="$(nproc 2>/dev/null || echo 2)"
cmake --preset release >/dev/null
cmake --build --preset release --target zelisr_bench_jvm zelisr_bench_memory -j "$jobs" >/dev/null
out=build/release/bench

# Each benchmark runs once per round, the adapter right before its baseline; the report takes the
# median over the rounds.
flags=(--zelisr_rounds="$rounds" --benchmark_min_time="$min_time" --benchmark_out_format=json)
results=()
for exe in zelisr_bench_memory zelisr_bench_jvm; do
  [ "$stats_only" -eq 0 ] || break
  echo "running $exe (console output: $out/$exe.log)" >&2
  "$out/$exe" "${flags[@]}" --benchmark_out="$out/$exe.json" "$@" >"$out/$exe.log" 2>&1 ||
    { tail -n 20 "$out/$exe.log" >&2; exit 1; }
  results+=("$out/$exe.json")
done

runtime_args=(--runtime "$out/zelisr_bench_jvm.json")
second="${ZELISR_BENCH_SECOND_JVM-/usr/lib/jvm/temurin-25-jdk-amd64}"
if [ "$stats_only" -eq 1 ]; then
  :
elif [ -n "$second" ] && [ -d "$second" ]; then
  name="zelisr_bench_jvm@$(basename "$second")"
  echo "running zelisr_bench_jvm on $second (console output: $out/$name.log)" >&2
  "$out/zelisr_bench_jvm" --jvm="$second" "${flags[@]}" --benchmark_out="$out/$name.json" "$@" >"$out/$name.log" 2>&1 ||
    { tail -n 20 "$out/$name.log" >&2; exit 1; }
  runtime_args+=(--runtime "$out/$name.json")
elif [ -n "$second" ]; then
  echo "no Java runtime at $second: the second runtime's JVM benchmarks are skipped" >&2
fi

# The statistics' cost: each round runs the build without them, then the build with them.
stats_args=()
if [ $# -eq 0 ]; then
  cmake --preset release-nostats >/dev/null
  cmake --build --preset release-nostats --target zelisr_bench_jvm zelisr_bench_memory -j "$jobs" >/dev/null
  off=build/release-nostats/bench
  stats_rounds=$((rounds * 2 + 1))
  declare -A stats_filter=([zelisr_bench_memory]='BM_mem_btdExists/' [zelisr_bench_jvm]='BM_jvm_btdExists/adapter|BM_jvm_threads_')
  for round in $(seq 1 "$stats_rounds"); do
    for exe in zelisr_bench_memory zelisr_bench_jvm; do
      order=(off on)
      [ $((round % 2)) -eq 1 ] || order=(on off)
      for build in "${order[@]}"; do
        dir="$out"; [ "$build" = off ] && dir="$off"
        file="$out/stats-$build-$exe-$round.json"
        echo "statistics' cost, round $round: $exe ($build)" >&2
        "$dir/$exe" --zelisr_rounds=1 --benchmark_min_time="$min_time" --benchmark_out_format=json \
          --benchmark_filter="${stats_filter[$exe]}" --benchmark_out="$file" >"$file.log" 2>&1 ||
          { tail -n 20 "$file.log" >&2; exit 1; }
        stats_args+=("--stats-$build" "$file")
      done
    done
  done
fi

probe_args=()
for n in "${probes[@]}"; do
  echo "measuring listing memory over $n records" >&2
  "$out/zelisr_bench_jvm" --memory-probe "$n" >"$out/probe-$n.jsonl"
  probe_args+=(--probe "$out/probe-$n.jsonl")
done

python3 bench/report.py --out "$out/results.json" "${probe_args[@]}" "${runtime_args[@]}" "${stats_args[@]}" "${results[@]}"
