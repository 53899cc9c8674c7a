#!/usr/bin/env bash
# The project's one entry point.
#   ./build.sh tour      installs what the build needs, builds and starts the tour
#   ./build.sh test      installs what the build and the tests need, builds and runs the whole
#                        test suite (the sources' format, warnings as errors, then again under
#                        AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz targets for a
#                        short while, the build without tests, then the Debian package and its
#                        checks)
#   ./build.sh package   installs what the build and the packaging need, builds the Debian
#                        package in build-package/
#   ./build.sh web       installs what the web pages need and builds the site (both pages, their
#                        files and nothing else) into build-web/site/
#   ./build.sh web serve the same, then serves build-web/site/ on http://127.0.0.1:8000/
#   ./build.sh windows   installs what the Windows build needs (mingw-w64, wine), cross-builds
#                        ordtour.exe and DUMPEX.exe into build-windows/ and their zip
#   ./build.sh           installs what the build needs and builds
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 2)

# Debian packages beyond the machine's image, by what needs them (one package a word; add a new
# one to the list of what needs it). The clang runtime for the fuzz targets is found for the
# installed clang (clang_runtime_package).
build_packages=(cmake g++ make libncurses-dev libhwy-dev libacl1-dev libattr1-dev)
package_packages=(dpkg-dev)
test_packages=(libgtest-dev libvterm-dev tmux clang clang-format mandoc groff-base lintian xxd
  acl attr strace
  hyperfine time console-setup-linux zlib1g-dev libspng-dev libgif-dev
  xvfb xterm rxvt-unicode xdotool screen kitty libgl1 libgl1-mesa-dri libfontconfig1
  fonts-dejavu-core)
web_packages=(emscripten console-setup-linux zlib1g-dev)
browser_test_packages=(chromium chromium-driver python3-selenium iproute2)  # the pages' tests
# The Windows build (cross compilers, GoogleTest's sources, Highway's headers, the manual pages as
# HTML) and wine, which runs the tools it builds and its tests.
windows_packages=(g++-mingw-w64-x86-64-posix googletest libhwy-dev mandoc wine wine64)

install_missing() {  # package...
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  local apt=(apt-get -o DPkg::Lock::Timeout=300)
  $sudo "${apt[@]}" install -y --no-install-recommends "${missing[@]}" </dev/null ||
    { $sudo "${apt[@]}" update </dev/null &&
      $sudo "${apt[@]}" install -y --no-install-recommends "${missing[@]}" </dev/null; }
}

# The npm packages of the pages' browser tests (axe-core, loaded into the pages), exactly as
# test_support/package-lock.json pins them, into test_support/node_modules; npm is Debian's
# where the machine has none.
install_npm_test_packages() {
  command -v npm >/dev/null 2>&1 || install_missing npm
  npm ci --prefix test_support --no-audit --no-fund </dev/null >/dev/null
}

# True when clang++ links a libFuzzer target under the sanitizers the fuzz build uses.
fuzzer_runtime_present() {
  local probe
  probe=$(mktemp -d)
  printf '%s\n' 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
    >"$probe/probe.cpp"
  local status=0
  clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" 2>/dev/null || status=1
  rm -rf "$probe"
  return $status
}

# The Debian package of the sanitizer and libFuzzer runtime of the installed clang: its own
# package from clang 15 on (and in Debian's 14), inside libclang-common before.
clang_runtime_package() {
  local major
  major=$(clang -dumpversion | cut -d. -f1)
  for candidate in "libclang-rt-$major-dev" "libclang-common-$major-dev"; do
    if apt-cache show "$candidate" >/dev/null 2>&1; then
      echo "$candidate"
      return 0
    fi
  done
  echo "no Debian package of the libFuzzer runtime for clang $major" >&2
  return 1
}

configure_and_build() {  # folder, cmake options...
  local dir=$1; shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

# The build folder for the tour and the plain build: a new one without the tests (they need the
# test packages); one configured already keeps its own choice (./build.sh test turns them on).
plain_testing_option() {
  [ -f build/CMakeCache.txt ] || echo -DBUILD_TESTING=OFF
}

# The web pages in build-web/site, a folder of the pages' files alone (the one to publish): the
# tools the build runs (the font converter, the key summary) built natively in build-web/host,
# then the pages with emscripten in build-web/wasm. Debian's emcc needs its JavaScript modules
# from /usr/share/nodejs; emcmake's own choice of emulator (node --experimental-wasm-threads) is
# one that today's node refuses. Pages that older builds left in build-web/ itself are removed.
build_web() {
  export NODE_PATH=/usr/share/nodejs
  mkdir -p build-web
  find build-web -maxdepth 1 -type f -delete
  cmake -S . -B build-web/host -DBUILD_TESTING=OFF -DBUILD_VGA=ON >/dev/null
  cmake --build build-web/host -j "$jobs" --target make_vga_font make_key_summary make_favicon
  emcmake cmake -S . -B build-web/wasm -DBUILD_TESTING=OFF -DWARNINGS_AS_ERRORS=ON \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DORDTOUR_HOST_BUILD="$PWD/build-web/host" \
    -DORDTOUR_PAGE_DIR="$PWD/build-web/site" \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/node;--no-experimental-fetch" >/dev/null
  cmake --build build-web/wasm -j "$jobs" --target ordtour_web dumpex_web
  echo "The site, to serve or publish as it is: build-web/site/. The tour's page: index.html (with"
  echo "ordtour.js and ordtour.wasm; serve it over HTTP, e.g. ./build.sh web serve), and"
  echo "ordtour-single.html, one file that opens from disk. The DUMPEX page: dumpex.html (with its"
  echo "scripts, over HTTP)."
}

# The Windows programs in build-windows/, cross-built with mingw-w64 (cmake/mingw-w64-x86_64.cmake):
# the tools the build runs and the tests' discovery run under wine (use_wine first); then their
# zip, made by CPack.
build_windows() {  # cmake options...
  configure_and_build build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake "$@"
  (cd build-windows && cpack -G ZIP >/dev/null)
  echo "The Windows zip: $(ls build-windows/ordtour-*-windows-x64.zip)"
}

# From now on wine runs in the prefix given (made on first use), its log silenced, with one wine
# server kept running, so that each program starts in a fraction of a second; the server is ended
# when this script ends, and a prefix in a temporary folder (own_temporary) removed.
use_wine() {  # prefix [own_temporary]
  export WINEPREFIX=$1 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wine_temporary=${2:-}
  mkdir -p "$WINEPREFIX"
  trap end_wine EXIT
  wineserver -p
  wineboot -i >/dev/null 2>&1 </dev/null
}
end_wine() {
  wineserver -k 2>/dev/null || true
  if [ -n "$wine_temporary" ]; then
    wineserver -w 2>/dev/null || true
    rm -rf "$wine_temporary"
  fi
}

# The Debian package: a build without tests, with Debian's build flags, installed below /usr.
build_package() (
  export CXXFLAGS LDFLAGS DEB_BUILD_MAINT_OPTIONS=hardening=+all
  CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
  LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
  rm -rf build-package
  configure_and_build build-package -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=None \
    -DCMAKE_INSTALL_PREFIX=/usr
  cd build-package && cpack -G DEB
)

# The package build-package/ holds, and the version it was built with.
package_version() {
  sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-package/CMakeCache.txt
}

case "${1:-build}" in
  tour)
    install_missing "${build_packages[@]}"
    configure_and_build build $(plain_testing_option)
    exec build/tutorial/ordtour
    ;;
  test)
    install_missing "${build_packages[@]}" "${package_packages[@]}" "${test_packages[@]}" \
      "${web_packages[@]}" "${browser_test_packages[@]}" "${windows_packages[@]}"
    fuzzer_runtime_present || install_missing "$(clang_runtime_package)"
    install_npm_test_packages
    tests/format_check.sh
    build_web
    configure_and_build build -DWARNINGS_AS_ERRORS=ON -DBUILD_TESTING=ON \
      -DORDTOUR_WEB_PAGE_DIR="$PWD/build-web/site"
    ctest --test-dir build --output-on-failure -j "$jobs"
    # The sanitizers on the unit and pty tests; the slow tests (X servers, terminal emulators,
    # tmux, browsers) ran once above, and the pty tests reach the same code.
    configure_and_build build-asan -DWARNINGS_AS_ERRORS=ON -DENABLE_SANITIZERS=ON -DBUILD_TESTING=ON
    ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build-asan --output-on-failure -j "$jobs" -LE slow
    tests/fuzz.sh 20
    tests/plain_build_test.sh
    build_package
    tests/package_test.sh "build-package/ordtour_$(package_version)_$(dpkg --print-architecture).deb" \
      "$(package_version)"
    # The Windows programs and their zip, and their tests under wine, in a wine prefix of this
    # run's own (the console tests put themselves on a pty).
    wine_home=$(mktemp -d)
    use_wine "$wine_home/prefix" "$wine_home"
    build_windows -DWARNINGS_AS_ERRORS=ON -DBUILD_TESTING=ON
    ctest --test-dir build-windows --output-on-failure -j "$jobs"
    ;;
  web)
    install_missing "${build_packages[@]}" "${web_packages[@]}"
    build_web
    if [ "${2:-}" = serve ]; then
      echo "Serving build-web/site/ on http://127.0.0.1:8000/ (Ctrl-C stops it)"
      exec /usr/bin/python3 -m http.server 8000 --bind 127.0.0.1 --directory build-web/site
    fi
    ;;
  windows)
    install_missing "${build_packages[@]}" "${windows_packages[@]}"
    use_wine "$PWD/build-windows/wine"
    build_windows
    ;;
  package)
    install_missing "${build_packages[@]}" "${package_packages[@]}"
    build_package
    ;;
  build)
    install_missing "${build_packages[@]}"
    configure_and_build build $(plain_testing_option)
    ;;
  *)
    echo "usage: ./build.sh [tour|test|package|web [serve]|windows]" >&2
    exit 2
    ;;
esac
