# Shared by the drills: where the programs are, a fresh demo database, the requisition every worker
# saves (one the demo's rules accept for its owner), and a checked query through the console.
set -euo pipefail
DRILLS="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$DRILLS/.." && pwd)"
BIN="${SOLICITACAO_BUILD:-$ROOT/build}"
WORKER="$BIN/drills/save-worker"
CONSOLE="$BIN/src/tools/solicitacao-db"
for program in "$WORKER" "$CONSOLE"; do
    [ -x "$program" ] || { echo "missing $program: build the project first (scripts/test builds it)" >&2; exit 2; }
done
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

# The requisition the workers save.
WORKER_ARGS=(--company 1 --material 1 --warehouse 1 --requester 1 --commitment 3101)

WORK="$(mktemp -d "${TMPDIR:-/tmp}/solicitacao-drill.XXXXXX")"
[ -n "${KEEP_DRILL:-}" ] || trap 'rm -rf "$WORK"' EXIT
DB="$WORK/drill.db"

new_database() {
    "$CONSOLE" create "$DB" --requisitions "${1:-200}" >/dev/null 2>&1
}

# One value from a query (the console prints a header line, then the row).
value() {
    "$CONSOLE" sql "$DB" "$1" | sed -n 2p | tr -d '\r'
}

fail() {
    echo "DRILL FAILED: $*" >&2
    exit 1
}
