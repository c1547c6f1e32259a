#!/usr/bin/env bash
# Cross-builds the third-party libraries (zlib, libpng, libjpeg-turbo,
# FreeType, libgd) as static mingw-w64 libraries into a cached prefix.
#
# Sources are Debian's source packages at pinned versions, Debian's patches
# applied; they are unpacked and built under the cache folder, never in the
# repository. A stamp file in the prefix records what was built from which
# version: a library is rebuilt only when it is missing, its pin or the
# recipe changed, or a library it links against is being rebuilt.
#
# TARVEL_DEPS_PREFIX  install prefix (default ~/.cache/tarvel/deps-mingw64)
# TARVEL_DEPS_WORK    downloads, build trees and logs
#                     (default ~/.cache/tarvel/deps-work)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

cache=$HOME/.cache/tarvel
prefix=${TARVEL_DEPS_PREFIX:-$cache/deps-mingw64}
work=${TARVEL_DEPS_WORK:-$cache/deps-work}
stamp=$prefix/.tarvel-deps
jobs=$(nproc)

# Bump when the build flags change, to rebuild everything once.
recipe=1

libs=(zlib png jpeg freetype gd)
# Stages run one after the other, the libraries of a stage side by side;
# a library only links against those of earlier stages.
stages=("zlib" "png jpeg freetype" "gd")
declare -A needs=([zlib]="" [png]="zlib" [jpeg]="" [freetype]="zlib" [gd]="zlib png jpeg freetype")
declare -A source_pkg=([zlib]=zlib [png]=libpng1.6 [jpeg]=libjpeg-turbo [freetype]=freetype [gd]=libgd2)
# Main-archive versions: some security updates have no .dsc on the mirror.
declare -A pin=(
  [zlib]=1:1.2.13.dfsg-1
  [png]=1.6.39-2+deb12u5
  [jpeg]=1:2.1.5-2
  [freetype]=2.12.1+dfsg-5+deb12u4
  [gd]=2.3.3-9+deb12u1
)
declare -A fallback=([gd]=2.3.3-9)
# The archive each library installs; its absence means "not built".
declare -A archive=([zlib]=libz.a [png]=libpng16.a [jpeg]=libjpeg.a [freetype]=libfreetype.a [gd]=libgd.a)

declare -A todo=() version=()

log() { printf 'deps: %s\n' "$*" >&2; }
die() { log "error: $*"; exit 1; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# --- what to build -----------------------------------------------------------

# The first three fields of a library's stamp line when it is up to date.
wanted() { printf '%s %s r%s' "$1" "${pin[$1]}" "$recipe"; }

stamped() {
  local lib=$1
  [ -f "$prefix/lib/${archive[$lib]}" ] && [ -f "$stamp" ] &&
    awk -v want="$(wanted "$lib")" \
      '$1 " " $2 " " $3 == want { found = 1 } END { exit !found }' "$stamp"
}

# Fills todo: libraries missing or stale, and those that link one of them.
plan() {
  local lib dep
  todo=()
  for lib in "${libs[@]}"; do
    stamped "$lib" || todo[$lib]=1
    for dep in ${needs[$lib]}; do
      [ -z "${todo[$dep]:-}" ] || todo[$lib]=1
    done
  done
}

# Records "<name> <pin> r<recipe> <version built>".
mark_built() {
  local lib=$1
  mkdir -p "$prefix"
  { [ -f "$stamp" ] && grep -v "^$lib " "$stamp" || true
    printf '%s %s\n' "$(wanted "$lib")" "${version[$lib]}"
  } > "$stamp.tmp"
  mv "$stamp.tmp" "$stamp"
}

# --- sources -----------------------------------------------------------------

# Makes `apt-get source` work: a deb-src twin of the configured Debian sources.
ensure_source_index() {
  apt-cache showsrc --only-source zlib 2>/dev/null | grep '^Package:' >/dev/null && return 0
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
      as_root tee /etc/apt/sources.list.d/tarvel-src.sources >/dev/null
  elif [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list |
      as_root tee /etc/apt/sources.list.d/tarvel-src.list >/dev/null
  else
    die "no Debian sources configured"
  fi
  log "enabled deb-src, updating package lists"
  as_root apt-get update -qq
}

# Versions the index offers for a source package, newest first.
offered_versions() {
  apt-cache showsrc --only-source "$1" 2>/dev/null |
    sed -n 's/^Version: //p' | sort -u -r -V
}

# Downloads a library's source package into $work/dl; prints its version.
download() {
  local lib=$1 pkg=${source_pkg[$1]} v
  mkdir -p "$work/dl"
  # Lets apt download as its _apt user (it falls back to root, with a
  # warning, where _apt cannot reach the folder).
  if [ "$(id -u)" -eq 0 ] && id _apt >/dev/null 2>&1; then chown _apt "$work/dl"; fi
  for v in "${pin[$lib]}" ${fallback[$lib]:-} $(offered_versions "$pkg"); do
    if (cd "$work/dl" && apt-get source -qq --download-only "$pkg=$v") \
         >>"$work/logs/$lib.log" 2>&1; then
      [ "$v" = "${pin[$lib]}" ] || log "$lib: pinned $pkg ${pin[$lib]} unavailable, using $v"
      echo "$v"
      return 0
    fi
  done
  die "$lib: cannot download any version of $pkg (see $work/logs/$lib.log)"
}

# Unpacks a downloaded source package, patched, into $work/<lib>/src.
unpack() {
  local lib=$1 pkg=${source_pkg[$1]} v=${version[$1]}
  local dsc=$work/dl/${pkg}_${v#*:}.dsc
  rm -rf "${work:?}/$lib"
  mkdir -p "$work/$lib"
  dpkg-source -x "$dsc" "$work/$lib/src" >>"$work/logs/$lib.log" 2>&1 ||
    die "$lib: cannot unpack $dsc (see $work/logs/$lib.log)"
}

# --- building ----------------------------------------------------------------

# Our toolchain file, with the prefix as the first place to find packages.
write_toolchain() {
  cat > "$work/toolchain.cmake" <<EOF
include("$root/cmake/mingw-w64.cmake")
list(PREPEND CMAKE_FIND_ROOT_PATH "$prefix")
EOF
}

# configure <lib> [cmake args...]: a static Release build in $work/<lib>/build.
configure() {
  local lib=$1; shift
  cmake -S "$work/$lib/src" -B "$work/$lib/build" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_C_FLAGS="-DWIN32_LEAN_AND_MEAN" \
    -DBUILD_SHARED_LIBS=OFF \
    "$@"
}

build() {
  local lib=$1; shift
  cmake --build "$work/$lib/build" -j "$jobs" "$@"
}

# install_files <folder> <file>...
install_files() {
  local dest=$1; shift
  mkdir -p "$dest"
  install -m 644 "$@" "$dest"
}

zlib_flags=(-DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a")

build_zlib() {
  local s=$work/zlib/src b=$work/zlib/build
  configure zlib
  # The shared library needs win32/, which Debian's tarball drops.
  build zlib --target zlibstatic
  install_files "$prefix/lib" "$b/libzlibstatic.a"
  mv "$prefix/lib/libzlibstatic.a" "$prefix/lib/libz.a"
  install_files "$prefix/include" "$s/zlib.h" "$b/zconf.h"
  install_files "$prefix/lib/pkgconfig" "$b/zlib.pc"
}

build_png() {
  configure png "${zlib_flags[@]}" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
  build png
  cmake --install "$work/png/build"
}

build_jpeg() {
  local s=$work/jpeg/src b=$work/jpeg/build
  configure jpeg \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
    -DWITH_SIMD=ON -DREQUIRE_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=nasm
  # The library alone: its command-line tools are of no use here.
  build jpeg --target jpeg-static
  install_files "$prefix/lib" "$b/libjpeg.a"
  install_files "$prefix/include" "$s/jpeglib.h" "$s/jerror.h" "$s/jmorecfg.h" "$b/jconfig.h"
}

build_freetype() {
  configure freetype "${zlib_flags[@]}" \
    -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_BZIP2=ON \
    -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_HARFBUZZ=ON
  build freetype
  cmake --install "$work/freetype/build"
}

build_gd() {
  local s=$work/gd/src b=$work/gd/build h
  configure gd "${zlib_flags[@]}" \
    -DCMAKE_C_FLAGS="-DWIN32_LEAN_AND_MEAN -DNONDLL" `# replaces the common flags` \
    -DBUILD_STATIC_LIBS=ON -DENABLE_CPP=OFF \
    -DENABLE_PNG=ON -DENABLE_JPEG=ON -DENABLE_FREETYPE=ON \
    -DENABLE_FONTCONFIG=OFF -DENABLE_XPM=OFF -DENABLE_TIFF=OFF -DENABLE_WEBP=OFF \
    -DENABLE_HEIF=OFF -DENABLE_AVIF=OFF -DENABLE_LIQ=OFF -DENABLE_RAQM=OFF \
    -DENABLE_ICONV=OFF \
    -DPNG_PNG_INCLUDE_DIR="$prefix/include" -DPNG_LIBRARY="$prefix/lib/libpng16.a" \
    -DJPEG_INCLUDE_DIR="$prefix/include" -DJPEG_LIBRARY="$prefix/lib/libjpeg.a" \
    -DFREETYPE_INCLUDE_DIRS="$prefix/include/freetype2" \
    -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a"
  # The library alone: upstream's install wants its sample programs too.
  build gd --target gd_static
  install_files "$prefix/lib" "$b/Bin/libgd.a"
  for h in gd.h gd_color_map.h gd_errors.h gd_io.h gdfx.h \
           gdfontg.h gdfontl.h gdfontmb.h gdfonts.h gdfontt.h; do
    install_files "$prefix/include" "$s/src/$h"
  done
}

# Unpacks, builds and installs one library; runs as a background job.
make_lib() {
  local lib=$1 started=$SECONDS
  unpack "$lib"
  log "$lib: building ${source_pkg[$lib]} ${version[$lib]}"
  "build_$lib" >>"$work/logs/$lib.log" 2>&1 || {
    tail -n 30 "$work/logs/$lib.log" >&2
    die "$lib: build failed (full log: $work/logs/$lib.log)"
  }
  rm -rf "${work:?}/$lib"
  log "$lib: done in $((SECONDS - started)) s"
}

# Builds the planned libraries among the given ones side by side, then
# stamps those that succeeded.
build_stage() {
  local lib failed=()
  local -A job=()
  for lib in "$@"; do
    [ -n "${todo[$lib]:-}" ] || continue
    make_lib "$lib" &
    job[$lib]=$!
  done
  for lib in "${!job[@]}"; do
    if wait "${job[$lib]}"; then mark_built "$lib"; else failed+=("$lib"); fi
  done
  [ ${#failed[@]} -eq 0 ] || die "not built: ${failed[*]}"
}

main() {
  local lib stage started=$SECONDS
  plan
  if [ ${#todo[@]} -eq 0 ]; then
    log "up to date in $prefix"
    return 0
  fi

  mkdir -p "$work/logs"
  # One build at a time: two work trees may run setup at once.
  exec 9>"$work/lock"
  flock 9
  plan

  ensure_source_index
  write_toolchain
  export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=
  for lib in "${libs[@]}"; do
    [ -n "${todo[$lib]:-}" ] || continue
    : > "$work/logs/$lib.log"
    version[$lib]=$(download "$lib")
  done
  for stage in "${stages[@]}"; do
    build_stage $stage
  done
  log "built ${!todo[*]} into $prefix in $((SECONDS - started)) s"
}

main "$@"
