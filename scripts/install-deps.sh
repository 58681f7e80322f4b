#!/usr/bin/env bash
# Installs every Debian package the build, the app and the tests need, then
# the npm packages the build bundles into the app and the clients the tests use (pinned by package-lock.json).
# Idempotent: only missing packages are fetched. --list prints the packages.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build g++ pkg-config git
  # Build speed: the faster linkers and the compiler cache (all optional to the build):
  # mold links the optimised tree, lld the instrumented one and the stripped helpers.
  mold lld ccache
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-5compat-dev qml6-module-qt5compat-graphicaleffects qt6-shadertools-dev qt6-shader-baker
  qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtquick-layouts
  qml6-module-qtquick-controls qml6-module-qtquick-templates qml6-module-qtqml-workerscript
  qml6-module-qtquick-shapes qml6-module-qtqml-models qml6-module-qtquick-dialogs
  # The folder chooser of Qt Quick Dialogs lists folders with this module.
  qml6-module-qt-labs-folderlistmodel
  qt6-qpa-plugins qt6-svg-dev qt6-wayland libxkbcommon-dev
  # Diagrams render in a hidden web page: Qt WebEngine and its web channel.
  qt6-webengine-dev qt6-webchannel-dev
  # The X library's handler for a display that goes away.
  libx11-dev
  nlohmann-json3-dev libssl-dev libzip-dev zipcmp zipmerge ziptool unzip zip
  # The vault index is read with simdjson (the fastest JSON reader Debian keeps).
  libsimdjson-dev
  # The program's allocator: trees built on the file workers and freed on the thread that asked.
  libmimalloc-dev
  # Localised date skeletons ("yMMMd", "Hm") for the default title of a new note.
  libicu-dev
  # PCRE2 with a match limit for the editor's find over user patterns.
  libpcre2-dev
  # HTML5 parser for pasted HTML (browser and office fragments) and imported pages.
  libgumbo-dev
  # The text of imported PDFs, line by line with fonts and sizes.
  libpoppler-cpp-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qcoro-qt6-dev qtkeychain-qt6-dev
  fonts-noto-cjk fonts-dejavu-core
  # The text and emoji faces the app loads at start ("Noto Sans", "Noto Color Emoji").
  fonts-noto-core fonts-noto-color-emoji
  # Glyphs of the tag icons (the Material Icons font, addressed by code point).
  fonts-material-design-icons-iconfont
  # The font setup at start, which leaves out the icon font's compressed copies,
  # and fc-list, with which a journey compares the fonts a moved clock finds.
  libfontconfig-dev fontconfig
  xvfb xauth dbus-x11 libgl1-mesa-dri imagemagick x11-utils
  # Outside checks of the drawing exports: the SVG is parsed and rendered.
  libxml2-utils librsvg2-bin
  # A real pointer and keyboard on the X server for the window tests; xclip
  # offers payloads on a real X clipboard and reads copies back; xmodmap gives
  # characters such as Chinese keys of their own before they are typed.
  xdotool xclip x11-xserver-utils
  # xdotool's own library: the journeys send their input through one X
  # connection kept open instead of a process started for every action.
  libxdo-dev
  # The window manager of the journeys through the built application, and
  # libfaketime for a journey whose clock is set back between two starts.
  openbox faketime
  python3 python3-cryptography
  # PDF checks of the tests (text, fonts and images of written PDFs).
  poppler-utils
  # The vector PDF's outline, links and author (libqpdf), and the checks of written PDFs (qpdf).
  libqpdf-dev qpdf
  # The print tests start a CUPS daemon of their own with a queue whose
  # driver writes PDF files, and print to it as to a user's printer.
  cups-daemon cups-client printer-driver-cups-pdf
  # Independent readers the dialog tests check recovery keys and the throttle file with.
  python3-base58 jq
  # A YAML reader of its own for the front matter of Markdown exports.
  python3-yaml
  # The paper sizes of the system's paper database, against the app's formats.
  libpaper-utils
  # The reference of localised date skeletons in the new-note title tests.
  python3-babel
  # CommonMark with GitHub tables and task lists: reads the Markdown export
  # in the codec's tests, and is the floor of the Markdown import benchmark.
  cmark-gfm libcmark-gfm-dev libcmark-gfm-extensions-dev
  # A strict HTML5 parser that checks the HTML export's pages, and the TeX that
  # compiles the LaTeX export's sources in its tests.
  python3-html5lib texlive-latex-base texlive-latex-recommended texlive-plain-generic
  # Outside readers of the Word export in its tests: python-docx reads the
  # package's paragraphs, runs and tables, and LibreOffice converts it to PDF
  # and text (xmllint of libxml2-utils above checks every part parses).
  python3-docx libreoffice-writer-nogui
  # LibreOffice's presentation reader: the slide export's PowerPoint packages
  # open in it and convert to PDF, one page per slide.
  libreoffice-impress-nogui
  # The import tests' outside reader of LaTeX: what pandoc keeps of a fixture's words.
  pandoc
  # The browser engine that draws an exported page and counts what it asks for.
  qt6-webengine-dev
  # The kernel's submission ring, through which a read of many notes opens,
  # reads and closes them in groups: each system call cost more than the read.
  liburing-dev
  # The Chinese lunar calendar of lunar-yearly reminders and the calendar's
  # lunar labels (the published tables; ICU's astronomy misplaces months in
  # 2027 and 2030), the Python reader of the same tables its tests compare
  # with, and the outside reckoning of US holidays the calendar's labels are
  # checked against. Its pkg-config file names GLib's, which the package
  # itself does not bring.
  liblunar-date-dev libglib2.0-dev python3-lunardate python3-holidays
  # The WebDAV server the sync tests start on 127.0.0.1 (mod_dav_fs, Basic
  # authentication) and the WebDAV checker its set-up is tried with.
  apache2 litmus
  # The self-signed certificate of the HTTPS server of the pinning test.
  openssl
  # The Agent API's token tests run against a real Secret Service (gnome-keyring in
  # its own D-Bus session, read back with secret-tool); the journeys keep the app
  # off any session bus, so an installed keyring never prompts there, except the
  # one that gives it a bus and keyring of its own.
  gnome-keyring libsecret-tools dbus-daemon
  # The Agent API's load test times a trial Qt HttpServer route beside our own HTTP layer.
  qt6-httpserver-dev
  # The sanitiser suite and the fuzz targets: clang with its sanitiser runtimes and libFuzzer.
  clang-14 libclang-rt-14-dev libfuzzer-14-dev
)
# Node runs only at build time (bundling) and as the oracle of some tests. A Node.js that is already there
# (another distribution's, with its own npm) serves as well as Debian's.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  PACKAGES+=(nodejs npm)
fi

# The formula engine runs node's JavaScript engine from Debian's libnode (the engine of the build's node
# when that is Debian's). Debian's nodejs depends on libnode108, so the headers install beside it; another
# distribution's nodejs conflicts with libnode108 (it provides nodejs-legacy), and then the two packages,
# fetched by apt, are unpacked into LIBNODE_PREFIX, where CMake looks first.
LIBNODE_PREFIX=/opt/tessik/libnode
LIBNODE_PACKAGES=(libnode108 libnode-dev)
libnode_unpacked=0
if command -v node >/dev/null 2>&1 && dpkg-query -W -f='${Status}' nodejs 2>/dev/null | grep -q "install ok installed" \
    && ! dpkg-query -W -f='${Depends}' nodejs 2>/dev/null | grep -q libnode; then
  libnode_unpacked=1
  # libnode108's own needs, which the unpacked library does not bring.
  PACKAGES+=(libuv1 libc-ares2 libnghttp2-14 libbrotli1 libicu72 libssl3 zlib1g)
else
  PACKAGES+=("${LIBNODE_PACKAGES[@]}")
fi

# --list: the packages, one a line, and nothing installed (the test runner
# fails a test that skips for one of them).
if [ "${1:-}" = --list ]; then
  printf '%s\n' "${PACKAGES[@]}"
  exit 0
fi

# One query for all: a query each was 3.5 s of every `make configure`.
installed=" $(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null |
  awk '/ install ok installed$/ { printf "%s ", $1 }' || true) "
missing=()
for p in "${PACKAGES[@]}"; do
  [[ "$installed" == *" $p "* ]] || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ "$libnode_unpacked" = 1 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  want=$(apt-cache policy libnode-dev 2>/dev/null | awk '/Candidate:/ {print $2}')
  if [ -z "$want" ] || [ "$want" = "(none)" ]; then
    $SUDO apt-get update -qq
    want=$(apt-cache policy libnode-dev | awk '/Candidate:/ {print $2}')
  fi
  if [ "$(cat "$LIBNODE_PREFIX/.version" 2>/dev/null)" != "$want" ]; then
    echo "Unpacking libnode $want into $LIBNODE_PREFIX"
    fetched=$(mktemp -d)
    chmod 777 "$fetched"  # apt fetches as its own user
    (cd "$fetched" && apt-get download -qq "${LIBNODE_PACKAGES[@]/%/=$want}")
    $SUDO rm -rf "$LIBNODE_PREFIX.new"
    $SUDO mkdir -p "$LIBNODE_PREFIX.new"
    for deb in "$fetched"/*.deb; do $SUDO dpkg-deb -x "$deb" "$LIBNODE_PREFIX.new"; done
    echo "$want" | $SUDO tee "$LIBNODE_PREFIX.new/.version" >/dev/null
    $SUDO rm -rf "$LIBNODE_PREFIX"
    $SUDO mv "$LIBNODE_PREFIX.new" "$LIBNODE_PREFIX"
    rm -rf "$fetched"
  fi
fi

# The npm packages of the lock file, unless they are installed already.
./scripts/npm-install.sh
