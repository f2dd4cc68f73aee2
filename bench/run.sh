#!/usr/bin/env bash
# Benchmark of quillotrax against a step-only floor and `sqlite3 -json`.
#
#   bench/run.sh
#
# Builds the tool and the benchmark programs in build-bench (Release,
# QUILLOTRAX_BENCH=ON), generates `clients` tables of 10, 200,000 and
# 1,000,000 rows (cached in bench/out/, regenerated when the generator
# changes), then times on each table, side by side:
#   quillotrax  the real binary, in a private mount namespace in which the
#               table's directory is bound over /usr/local, so that it finds
#               its database at the built-in path;
#   floor       step_floor: prepares the same SELECT, steps every row and
#               fetches every value, writing nothing;
#   sqlite3     `sqlite3 -readonly -json` on the same file.
# Every run writes its standard output to /dev/null; each figure is the median
# of several runs after one warm-up run. It prints the medians, the ratios,
# quillotrax's peak resident set size against the size of its output, and
# whether the targets on the 200,000-row table are met:
#   quillotrax <= 1.5 x floor, <= 0.6 x sqlite3 -json, peak RSS <= 2 x output.
#
# Settings (environment): BENCH_SIZES="10 200000 1000000" picks the tables,
# BENCH_RUNS=N fixes the number of timed runs for every table.
# Needs root, or unprivileged user namespaces, for the mount namespace; the
# whole run takes about a minute.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
out="$root/bench/out"
read -r -a sizes <<<"${BENCH_SIZES:-10 200000 1000000}"
target_rows=200000

runs_for() {
  if [[ -n "${BENCH_RUNS:-}" ]]; then echo "$BENCH_RUNS"
  elif (($1 <= 10000)); then echo 21
  elif (($1 <= 200000)); then echo 7
  else echo 5
  fi
}

if ! command -v sqlite3 >/dev/null; then
  echo "== installing sqlite3" >&2
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq sqlite3
fi

echo "== building in $build" >&2
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUILLOTRAX_BENCH=ON \
  -DQUILLOTRAX_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" \
  --target quillotrax make_clients_table step_floor time_runs >/dev/null

# Runs "$@" in a private mount namespace whose /usr/local is the directory $1.
in_namespace() {
  local stand_in=$1
  shift
  local unshare_cmd=(unshare --mount)
  [[ $(id -u) -eq 0 ]] || unshare_cmd=(unshare --user --map-root-user --mount)
  "${unshare_cmd[@]}" sh -c 'mount --bind "$0" /usr/local && exec "$@"' \
    "$stand_in" "$@"
}

# Prints "$1 / $2" with two decimals.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# Prints "met" when $1 <= $2, else "MISSED".
verdict() { awk -v a="$1" -v b="$2" 'BEGIN { print (a <= b ? "met" : "MISSED") }'; }

declare -A q_time floor_time sqlite_time q_rss q_bytes sqlite_bytes

for rows in "${sizes[@]}"; do
  stand_in="$out/clients-$rows"
  db="$stand_in/var/moravex/backup_server.db"
  if [[ ! -f "$db" || "$root/bench/make_clients_table.cpp" -nt "$db" ]]; then
    echo "== generating $rows rows" >&2
    mkdir -p "$(dirname "$db")"
    "$build/bench/make_clients_table" "$db.tmp" "$rows"
    mv "$db.tmp" "$db"
  fi
  runs=$(runs_for "$rows")
  if ((rows <= 10000)) && command -v python3 >/dev/null; then
    # A plain check that the tool exports the table and not an error.
    in_namespace "$stand_in" "$build/quillotrax" | python3 -c '
import json, sys
records = json.loads(sys.stdin.buffer.read())
assert len(records) == int(sys.argv[1]) and all(len(r) == 22 for r in records), \
    "quillotrax did not export the generated table"' "$rows"
  fi
  echo "== timing $rows rows, $runs runs each" >&2

  q_bytes[$rows]=$(in_namespace "$stand_in" "$build/quillotrax" | wc -c)
  sqlite_bytes[$rows]=$(sqlite3 -readonly -json "$db" 'SELECT * FROM `clients`' | wc -c)

  read -r median _ _ rss < <(in_namespace "$stand_in" \
    "$build/bench/time_runs" "$runs" "$build/quillotrax")
  q_time[$rows]=$median
  q_rss[$rows]=$((rss * 1024))
  read -r median _ _ _ < <("$build/bench/time_runs" "$runs" \
    "$build/bench/step_floor" "$db")
  floor_time[$rows]=$median
  read -r median _ _ _ < <("$build/bench/time_runs" "$runs" \
    sqlite3 -readonly -json "$db" 'SELECT * FROM `clients`')
  sqlite_time[$rows]=$median
done

echo
printf '%9s %11s %11s %11s %8s %10s %13s %13s %8s %14s\n' \
  rows quillotrax floor sqlite3 q/floor q/sqlite3 "q peak RSS" "q output" \
  RSS/out "sqlite3 output"
for rows in "${sizes[@]}"; do
  printf '%9s %10.4fs %10.4fs %10.4fs %8s %10s %13s %13s %8s %14s\n' \
    "$rows" "${q_time[$rows]}" "${floor_time[$rows]}" "${sqlite_time[$rows]}" \
    "$(ratio "${q_time[$rows]}" "${floor_time[$rows]}")" \
    "$(ratio "${q_time[$rows]}" "${sqlite_time[$rows]}")" \
    "${q_rss[$rows]}" "${q_bytes[$rows]}" \
    "$(ratio "${q_rss[$rows]}" "${q_bytes[$rows]}")" "${sqlite_bytes[$rows]}"
done

if [[ -n "${q_time[$target_rows]:-}" ]]; then
  t=$target_rows
  vs_floor=$(ratio "${q_time[$t]}" "${floor_time[$t]}")
  vs_sqlite=$(ratio "${q_time[$t]}" "${sqlite_time[$t]}")
  vs_output=$(ratio "${q_rss[$t]}" "${q_bytes[$t]}")
  echo
  echo "targets on $t rows:"
  echo "  quillotrax <= 1.5 x floor:          ${vs_floor} x  $(verdict "$vs_floor" 1.5)"
  echo "  quillotrax <= 0.6 x sqlite3 -json:  ${vs_sqlite} x  $(verdict "$vs_sqlite" 0.6)"
  echo "  peak RSS   <= 2 x output size:      ${vs_output} x  $(verdict "$vs_output" 2)"
fi
