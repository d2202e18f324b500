# Sourced by scripts/run and scripts/test: installs the Debian packages the build needs and builds.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev libsqlite3-dev libsodium-dev libgtest-dev
          libbenchmark-dev sqlite3 fonts-dejavu-core clang-format xvfb xauth xdotool poppler-utils ccache
          libxlsxwriter-dev unzip postgresql-15 libpq-dev qt6-charts-dev)

install_packages() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "Installing: ${missing[*]}" >&2
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}

# configure_project BUILD_DIR [extra cmake args...]
configure_project() {
    local dir="$1"
    shift
    local werror=OFF
    [ -n "${CI:-}" ] && werror=ON
    # Compiler cache: a file compiled once, in any clone of the project, is not compiled again.
    local launcher=()
    if command -v ccache >/dev/null 2>&1; then
        export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
        launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSOLICITACAO_WERROR="$werror" \
        "${launcher[@]}" "$@" >/dev/null
}

# build_project BUILD_DIR [extra cmake args...]: everything, tests included
build_project() {
    configure_project "$@"
    cmake --build "$1" --parallel "$(nproc)"
}

# build_targets BUILD_DIR TARGET...: only the targets named (and what they need)
build_targets() {
    local dir="$1"
    shift
    configure_project "$dir"
    cmake --build "$dir" --parallel "$(nproc)" --target "$@"
}
