#!/usr/bin/env bash
# Installs every Debian package the build, the app and the tests need.
# Idempotent: only missing packages are fetched.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build g++ pkg-config git
  # Build speed: the faster linker and the compiler cache (both optional to the build).
  mold ccache
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools
  qt6-5compat-dev qml6-module-qt5compat-graphicaleffects qt6-shadertools-dev qt6-shader-baker
  qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtquick-layouts
  qml6-module-qtquick-controls qml6-module-qtquick-templates qml6-module-qtqml-workerscript
  qml6-module-qtquick-shapes qml6-module-qtqml-models qml6-module-qtquick-dialogs
  qt6-qpa-plugins libqt6svg6-dev qt6-wayland libxkbcommon-dev
  nlohmann-json3-dev libssl-dev libzip-dev zipcmp zipmerge ziptool unzip zip
  libgtest-dev libgmock-dev libbenchmark-dev
  qcoro-qt6-dev qtkeychain-qt6-dev
  fonts-noto-cjk fonts-dejavu-core
  # Glyphs of the tag icons (the Material Icons font, addressed by code point).
  fonts-material-design-icons-iconfont
  xvfb xauth dbus-x11 libgl1-mesa-dri imagemagick x11-utils
  python3 python3-cryptography
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
