# Shared by the scripts: installs what is missing from Debian's packages.

# ensure_packages PACKAGE...: installs the missing ones when run as root,
# otherwise names them and fails.
ensure_packages() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install ${missing[*]}" >&2
    return 1
  fi
  echo "Installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  if [ -z "${FLOWARC_APT_UPDATED:-}" ]; then
    apt-get update -qq
    export FLOWARC_APT_UPDATED=1
  fi
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# What building and testing the core and the command line needs.
CORE_PACKAGES=(cmake make g++ libgtest-dev libgmock-dev libbenchmark-dev)

jobs() { nproc 2>/dev/null || echo 2; }

# What building the window needs: Qt 6 Widgets, libjpeg, the window's font.
WINDOW_PACKAGES=(qt6-base-dev libjpeg62-turbo-dev fonts-liberation)
# What the window's end-to-end test needs besides: an X server and a hand on it.
WINDOW_E2E_PACKAGES=(xvfb xdotool)
