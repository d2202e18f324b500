# Shared by the drills: where the programs are, a fresh demo database, the requisition every worker
# saves (one the demo's rules accept for its owner), and a checked query through the console.
#
# The database is an embedded file by default. With "--postgresql" as the drill's first argument (or
# SOLICITACAO_DRILL_ENGINE=postgresql) it is a PostgreSQL database in a throwaway cluster of the
# drill's own (scripts/pg-cluster), stopped when the drill ends however it ends; the workers, the
# console's queries and its check reach it through its connection string, as the owner DUDEV, whom
# the cluster trusts on its socket (no password anywhere).
set -euo pipefail
ENGINE="${SOLICITACAO_DRILL_ENGINE:-sqlite}"
# Sourced without arguments, this file shares the drill's own: the option goes before the drill's.
if [ "${1:-}" = "--postgresql" ]; then
    ENGINE=postgresql
    shift
fi
case "$ENGINE" in
sqlite | postgresql) ;;
*) echo "unknown engine $ENGINE (sqlite or postgresql)" >&2; exit 2 ;;
esac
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
PG_CLUSTER="$ROOT/scripts/pg-cluster"
PGDIR="$WORK/pg"
# Workers a drill started and has not waited for yet: ended when the drill ends early.
WORKERS=()
finish() {
    for pid in "${WORKERS[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
    if [ -n "${KEEP_DRILL:-}" ]; then
        echo "kept $WORK" >&2
        [ ! -d "$PGDIR/data" ] || echo "its cluster still runs: $PG_CLUSTER stop $PGDIR" >&2
        return
    fi
    [ ! -d "$PGDIR" ] || "$PG_CLUSTER" stop "$PGDIR"
    rm -rf "$WORK"
}
trap finish EXIT
# Interrupted or terminated, the drill still stops its cluster and workers.
trap 'exit 130' INT
trap 'exit 143' TERM
DB="$WORK/drill.db"

new_database() {
    if [ "$ENGINE" = postgresql ]; then
        "$PG_CLUSTER" start "$PGDIR" >/dev/null
        local socket port admin
        socket="$PGDIR/socket"
        port="$(cat "$PGDIR/port")"
        admin="postgresql://postgres@/drill?host=$socket&port=$port"
        psql_admin "$(cat "$PGDIR/uri")" -c "CREATE DATABASE drill TEMPLATE template0 ENCODING 'UTF8'"
        # Created by the cluster's superuser (the module's roles are made on the way); used as
        # the owner, as the embedded drill uses its file.
        "$CONSOLE" create "$admin" --requisitions "${1:-200}" >"$WORK/create.log" 2>&1 ||
            { cat "$WORK/create.log" >&2; fail "create of the PostgreSQL database"; }
        DB="postgresql://dudev@/drill?host=$socket&port=$port"
        return
    fi
    "$CONSOLE" create "$DB" --requisitions "${1:-200}" >/dev/null 2>&1
}

# A statement as the cluster's superuser, outside the module (making the database itself).
psql_admin() {
    local uri="$1" bin
    shift
    bin="${PGBIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)}"
    "$bin/psql" -X -q -v ON_ERROR_STOP=1 "$uri" "$@" >/dev/null
}

# One value from a query (the console prints a header line, then the row).
value() {
    "$CONSOLE" sql "$DB" "$1" | sed -n 2p | tr -d '\r'
}

fail() {
    echo "DRILL FAILED: $*" >&2
    exit 1
}
