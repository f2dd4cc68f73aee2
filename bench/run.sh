#!/usr/bin/env bash
# Benchmark of quillotrax against two floors and `sqlite3 -json`.
#
#   bench/run.sh
#
# Builds the tool and the benchmark programs in build-bench (Release,
# QUILLOTRAX_BENCH=ON), generates `clients` tables of 10, 200,000 and
# 1,000,000 rows (cached in bench/out/, regenerated when the generator
# changes), then times on each table, interleaved:
#   quillotrax    the real binary, in a private mount namespace in which the
#                 table's directory is bound over /usr/local, so that it finds
#                 its database at the built-in path;
#   step floor    step_floor: prepares the same SELECT, steps every row and
#                 fetches every value, writing nothing;
#   memory floor  memory_floor: the same, copying every value with its key
#                 into one text held in memory, written at the end;
#   sqlite3       `sqlite3 -readonly -json` on the same file.
# Every run writes its standard output to /dev/null; each figure is the median
# of several rounds after one warm-up round. It prints the medians, the
# ratios (and that of the fastest runs of quillotrax and the memory floor,
# which a busy machine disturbs least), quillotrax's peak resident set size
# against the size of its output, each program's median wall, user and system
# time side by side (so that a cost in the kernel, such as fresh memory, shows
# at once), and whether the targets are met, on the 200,000- and
# 1,000,000-row tables:
#   quillotrax <= 1.25 x memory floor, <= 0.95 x sqlite3 -json,
#   peak RSS <= 1.15 x output;
# and on the 10-row table, start to exit no slower than sqlite3 -json.
#
# Settings (environment): BENCH_SIZES="10 200000 1000000" picks the tables,
# BENCH_RUNS=N fixes the number of rounds for every table.
# Needs root, or unprivileged user namespaces, for the mount namespace; the
# whole run takes about three minutes.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
out="$root/bench/out"
read -r -a sizes <<<"${BENCH_SIZES:-10 200000 1000000}"

runs_for() {
  if [[ -n "${BENCH_RUNS:-}" ]]; then echo "$BENCH_RUNS"
  elif (($1 <= 10000)); then echo 40
  else echo 12
  fi
}

"$root/tools/apt-install-missing.sh" sqlite3

echo "== building in $build" >&2
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUILLOTRAX_BENCH=ON \
  -DQUILLOTRAX_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" \
  --target quillotrax make_clients_table step_floor memory_floor time_runs \
  >/dev/null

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

declare -A q_time step_time memory_time sqlite_time q_rss q_bytes sqlite_bytes
declare -A q_min memory_min cpu_times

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
  echo "== timing $rows rows, $runs rounds" >&2

  q_bytes[$rows]=$(in_namespace "$stand_in" "$build/quillotrax" | wc -c)
  sqlite_bytes[$rows]=$(sqlite3 -readonly -json "$db" 'SELECT * FROM `clients`' | wc -c)

  # One line per command, in this order: median, min, max, peak RSS (KiB),
  # median user and system CPU time.
  mapfile -t lines < <(in_namespace "$stand_in" "$build/bench/time_runs" \
    "$runs" "$build/quillotrax" \
    :: "$build/bench/step_floor" "$db" \
    :: "$build/bench/memory_floor" "$db" \
    :: sqlite3 -readonly -json "$db" 'SELECT * FROM `clients`')
  read -r median fastest _ rss _ <<<"${lines[0]}"
  q_time[$rows]=$median
  q_min[$rows]=$fastest
  q_rss[$rows]=$((rss * 1024))
  read -r median _ _ _ _ <<<"${lines[1]}"
  step_time[$rows]=$median
  read -r median fastest _ _ _ <<<"${lines[2]}"
  memory_time[$rows]=$median
  memory_min[$rows]=$fastest
  read -r median _ _ _ _ <<<"${lines[3]}"
  sqlite_time[$rows]=$median
  # "wall user sys" of each command, for the table of CPU times.
  for i in 0 1 2 3; do
    read -r median _ _ _ user sys <<<"${lines[$i]}"
    cpu_times[$rows,$i]="$median $user $sys"
  done
done

echo
printf '%9s %11s %11s %11s %11s %8s %8s %10s %10s %12s %12s %8s\n' \
  rows quillotrax "step floor" "mem floor" sqlite3 q/step q/mem "q/mem min" \
  q/sqlite3 "q peak RSS" "q output" RSS/out
for rows in "${sizes[@]}"; do
  printf '%9s %10.4fs %10.4fs %10.4fs %10.4fs %8s %8s %10s %10s %12s %12s %8s\n' \
    "$rows" "${q_time[$rows]}" "${step_time[$rows]}" "${memory_time[$rows]}" \
    "${sqlite_time[$rows]}" \
    "$(ratio "${q_time[$rows]}" "${step_time[$rows]}")" \
    "$(ratio "${q_time[$rows]}" "${memory_time[$rows]}")" \
    "$(ratio "${q_min[$rows]}" "${memory_min[$rows]}")" \
    "$(ratio "${q_time[$rows]}" "${sqlite_time[$rows]}")" \
    "${q_rss[$rows]}" "${q_bytes[$rows]}" \
    "$(ratio "${q_rss[$rows]}" "${q_bytes[$rows]}")"
done

echo
echo "wall / user / system seconds (medians):"
printf '%9s %26s %26s %26s %26s\n' rows quillotrax "step floor" "mem floor" sqlite3
for rows in "${sizes[@]}"; do
  printf '%9s' "$rows"
  for i in 0 1 2 3; do
    read -r wall user sys <<<"${cpu_times[$rows,$i]}"
    printf ' %8.4f /%7.4f /%7.4f' "$wall" "$user" "$sys"
  done
  printf '\n'
done

echo
echo "targets:"
for rows in "${sizes[@]}"; do
  if ((rows >= 200000)); then
    vs_memory=$(ratio "${q_time[$rows]}" "${memory_time[$rows]}")
    vs_sqlite=$(ratio "${q_time[$rows]}" "${sqlite_time[$rows]}")
    vs_output=$(ratio "${q_rss[$rows]}" "${q_bytes[$rows]}")
    printf '  %9s rows: quillotrax <= 1.25 x memory floor: %5s x  %s\n' \
      "$rows" "$vs_memory" "$(verdict "$vs_memory" 1.25)"
    printf '  %9s rows: quillotrax <= 0.95 x sqlite3 -json: %5s x  %s\n' \
      "$rows" "$vs_sqlite" "$(verdict "$vs_sqlite" 0.95)"
    printf '  %9s rows: peak RSS <= 1.15 x output:          %5s x  %s\n' \
      "$rows" "$vs_output" "$(verdict "$vs_output" 1.15)"
  elif ((rows <= 10)); then
    vs_sqlite=$(ratio "${q_time[$rows]}" "${sqlite_time[$rows]}")
    printf '  %9s rows: quillotrax <= 1.00 x sqlite3 -json: %5s x  %s\n' \
      "$rows" "$vs_sqlite" "$(verdict "$vs_sqlite" 1.00)"
  fi
done
