#!/usr/bin/env bash
# The HTML picture of `menulib show` in a real browser engine: headless
# Chromium from the Debian packages (scripts/ensure-deps --browser) renders
# it to the cells of the text and ansi pictures, in colour and in mono.
# Skipped (exit 77) where no browser is installed.
# Usage: menulib_html_browser.sh BUILD/bin
set -u
bin=$(cd "${1:?usage: menulib_html_browser.sh BUILD/bin}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
browser=$(command -v chromium-headless-shell || command -v chromium || true)
if [ -z "$browser" ]; then
  echo "SKIP: no chromium-headless-shell or chromium (scripts/ensure-deps --browser installs it)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
python3 "$here/menulib_libs.py" write "$work" || exit 1

failed=0
for opts in "--open 1" "--open 1.2 --mono"; do
  # shellcheck disable=SC2086
  for format in html text ansi; do
    "$bin/menulib" show MENUS $opts --format $format >"picture.$format" || { echo "FAIL: show $opts --format $format"; exit 1; }
  done
  echo "show MENUS $opts:"
  python3 "$here/html_browser.py" "$browser" picture.html picture.text picture.ansi || failed=1
done
exit $failed
