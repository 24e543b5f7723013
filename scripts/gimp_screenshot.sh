#!/usr/bin/env bash
# Makes docs/gimp.png, the README's picture of a sprite open in GIMP: the
# eight-frame ball the GIMP tests build (build/native/tests/work/gimp/
# fixtures/ball.sti, made by `ctest --test-dir build/native -R gimp.session`),
# opened by the built plug-in in GIMP 2.10 under Xvfb, in a sandboxed GIMP
# folder with single-window mode and the Layers dock showing.
set -euo pipefail
source "$(dirname "$0")/trees.sh"

sprite="$root/build/native/tests/work/gimp/fixtures/ball.sti"
[[ -f "$sprite" ]] || ctest --test-dir "$root/build/native" -R 'native\.gimp\.session' >/dev/null
sandbox="$root/build/gimp-screenshot"
rm -rf "$sandbox"
mkdir -p "$sandbox/home/gimp" "$sandbox/plug-ins"
# Only this plug-in: GIMP then starts quickly and opens nothing else.
cat >"$sandbox/gimprc" <<RC
(plug-in-path "$root/dist/native/gimp:$sandbox/plug-ins")
(single-window-mode yes)
RC
# GIMP's default window layout, at the top left of the screen, with the
# Layers dock wide and tall enough for the page names.
sed -e 's/(position 200 100)/(position 0 0)/' -e 's/(size 1024 768)/(size 1280 800)/' \
  -e 's/(right-docks-width "205")/(right-docks-width "300")/' -e 's/(position 336)/(position 150)/' \
  /etc/gimp/2.0/sessionrc >"$sandbox/home/gimp/sessionrc"

cat >"$sandbox/shoot.sh" <<'SH'
#!/usr/bin/env bash
# Inside xvfb-run: start GIMP with the sprite, wait for it, take the screen.
set -euo pipefail
sandbox=$1 sprite=$2 out=$3
HOME="$sandbox/home" GIMP2_DIRECTORY="$sandbox/home/gimp" \
  gimp-2.10 -n -s -d --gimprc "$sandbox/gimprc" "$sprite" >"$sandbox/gimp.log" 2>&1 &
gimp=$!
sleep 25
/usr/bin/python3 -c 'import sys; from PIL import ImageGrab; ImageGrab.grab().save(sys.argv[1])' "$out"
kill "$gimp"
wait "$gimp" 2>/dev/null || true
SH
chmod +x "$sandbox/shoot.sh"
xvfb-run -a -s "-screen 0 1280x800x24" "$sandbox/shoot.sh" "$sandbox" "$sprite" "$root/docs/gimp.png"
echo "wrote $root/docs/gimp.png"
