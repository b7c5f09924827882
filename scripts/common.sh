# Shared by scripts/test and scripts/run: where the build lives and how CMake is called.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="$(nproc)"
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/lumivane/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
# Relative paths and no working folder in the hash let a fresh clone elsewhere reuse the cache.
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
mkdir -p "$CCACHE_DIR"

# configure_and_build BUILD_DIR [cmake args...]
configure_and_build() {
  local dir="$1"
  shift
  cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
}
