#!/usr/bin/env bash
# Installs the built programs into a throw-away prefix, checks the layout and the desktop entry,
# starts the installed program from the entry's Exec line, installs again over it and uninstalls:
# the database folder, its cases and the settings must come through all of it.
# Usage: install_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build_dir=$2
work=$(mktemp -d)
pid=
cleanup() {
  [[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null || true
  rm -rf -- "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export RIVOLA_BUILD_DIR=$build_dir
install=("$source_dir/scripts/install.sh" --no-build)

prefix="$work/opt with blank"
target="$prefix/Kestrum/Rivola"
entry="$XDG_DATA_HOME/applications/kestrum-rivola.desktop"

# A prefix the desktop entry could not name safely is refused before anything is made.
if "${install[@]}" --prefix "$work/bad\$name" >/dev/null 2>&1; then fail "a prefix with \$ was accepted"; fi
[[ ! -e "$work/bad\$name" ]] || fail "the refused prefix was created"

# 1. Install: every program, library and help page of the build, and the desktop entry.
"${install[@]}" --prefix "$prefix" >/dev/null
for name in Rivola1 RivolaUp rivola-calc rivola-calc-db help/index.html; do
  [[ -f $target/$name ]] || fail "$name is not installed"
done
while IFS= read -r built; do
  cmp -s "$build_dir/Kestrum/Rivola/$built" "$target/$built" || fail "$built differs from the build"
done < <(cd "$build_dir/Kestrum/Rivola" && find . -maxdepth 1 -type f \( -perm -u+x -o -name '*.so*' \) \! -name '*.ini' -printf '%P\n')
# Every help page of the source tree ships: F1 in a window opens one of them.
for page in "$source_dir"/help/*; do
  cmp -s "$page" "$target/help/${page##*/}" || fail "help/${page##*/} is not installed as written"
done
[[ -f $entry ]] || fail "no desktop entry"
desktop-file-validate "$entry" || fail "the desktop entry does not validate"
grep -qx 'Name=Rivola 引直計算' "$entry" || fail "the entry's name"
grep -qx 'Categories=Office;Finance;' "$entry" || fail "the entry's categories"
grep -qx 'StartupWMClass=Rivola' "$entry" || fail "the entry names no window class of the program"
grep -q '^Keywords=.*利息制限法' "$entry" || fail "the entry has no keywords"
# The icon: named by the entry and found in the user's icon theme at each size, as a PNG of that size.
grep -qx 'Icon=kestrum-rivola' "$entry" || fail "the entry names no icon"
for size in 32 256; do
  png="$XDG_DATA_HOME/icons/hicolor/${size}x${size}/apps/kestrum-rivola.png"
  [[ -f $png ]] || fail "no ${size}px icon in the icon theme"
  header=$(od -An -tx1 -N24 "$png" | tr -d ' \n')
  [[ ${header:0:16} == 89504e470d0a1a0a ]] || fail "the ${size}px icon is no PNG"
  [[ $((16#${header:32:8})) == "$size" && $((16#${header:40:8})) == "$size" ]] || fail "the ${size}px icon is not ${size}px"
done
# rivola-calc on the PATH, with its manual page where man looks for that PATH entry.
[[ $("$HOME/.local/bin/rivola-calc" --version) == *rivola-calc* ]] || fail "rivola-calc is not on ~/.local/bin"
[[ -f $XDG_DATA_HOME/man/man1/rivola-calc.1 ]] || fail "no manual page"
if command -v man >/dev/null; then
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$XDG_DATA_HOME/man/man1/rivola-calc.1" 2>&1 >/dev/null)
  [[ -z $warnings ]] || fail "the manual page has faults: $warnings"
  LC_ALL=C.UTF-8 man -l "$XDG_DATA_HOME/man/man1/rivola-calc.1" 2>/dev/null | grep -q -- '--history-from' \
    || fail "the manual page does not render"
fi

# 2. Start the installed program as the menu would: it makes its database folder beside itself.
exec_path=$(sed -n 's/^Exec="\(.*\)"$/\1/p' "$entry")
[[ $exec_path == "$target/Rivola1" ]] || fail "Exec names $exec_path"
QT_QPA_PLATFORM=offscreen RIVOLA_ASK_LOG=$work/ask.log "$exec_path" &
pid=$!
for _ in $(seq 1 300); do
  [[ -f $target/RivolaDB/SinseiT13.dat ]] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
[[ -f $target/RivolaDB/SinseiT13.dat ]] || fail "the installed program made no database"
sleep 1
kill -TERM "$pid"
wait "$pid" || true
pid=
[[ ! -s $work/ask.log ]] || fail "the program said: $(cat "$work/ask.log")"

cat >"$work/case.json" <<'CASE'
{"keisan_kind":0,"syoniti_umu":true,"start_day":null,"start_kari":0,"hiki_riritu":0,"riritsu":29.2,
 "kabarai_riritsu":5,"seisan_kind":0,"checkbox":0,"seireki":false,"gyosya_name":"サンプル信販",
 "name":"山田太郎","biko":"",
 "history":[{"date":"2005-04-01","kariire":300000,"hensai":0,"riritsu":29.2,"seqno":1},
            {"date":"2005-05-01","kariire":0,"hensai":20000,"riritsu":29.2,"seqno":2}]}
CASE
"$target/rivola-calc" --db "$target/RivolaDB/" --save "$work/case.json" --seq 1 >/dev/null
echo '[DBISAM]' >"$target/DBPath.ini"
settings_before=$(find "$XDG_CONFIG_HOME" -type f -exec md5sum {} + | sort)

# 3. Install again over it; a file only the earlier install had goes, what the user has stays.
touch "$target/old-tool"
echo old-tool >>"$target/.installed-files"
"${install[@]}" --prefix "$prefix" >"$work/reinstall.out"
[[ ! -e $target/old-tool ]] || fail "a file of the earlier install was left behind"
[[ -f $target/DBPath.ini ]] || fail "DBPath.ini was lost"
[[ $(find "$XDG_CONFIG_HOME" -type f -exec md5sum {} + | sort) == "$settings_before" ]] || fail "the settings changed"
"$target/rivola-calc" --db "$target/RivolaDB/" --load 1 | grep -q '山田太郎' || fail "the case was lost by the reinstall"
grep -q 'RivolaDB was kept' "$work/reinstall.out" || fail "the reinstall does not say the database was kept"

# 4. Uninstall: the programs and the entry go, the database folder and "DBPath.ini" stay.
"${install[@]}" --uninstall --prefix "$prefix" >"$work/uninstall.out"
for name in Rivola1 RivolaUp rivola-calc rivola-calc-db help/index.html .installed-files; do
  [[ ! -e $target/$name ]] || fail "$name was not removed"
done
[[ ! -e $entry ]] || fail "the desktop entry was not removed"
for left in "$XDG_DATA_HOME/icons/hicolor/256x256/apps/kestrum-rivola.png" "$XDG_DATA_HOME/man/man1/rivola-calc.1" \
  "$HOME/.local/bin/rivola-calc"; do
  [[ ! -e $left && ! -L $left ]] || fail "$left was not removed"
done
[[ -f $target/DBPath.ini ]] || fail "the uninstall removed DBPath.ini"
grep -q "$target/RivolaDB" "$work/uninstall.out" || fail "the uninstall does not say where the database stays"
"$build_dir/Kestrum/Rivola/rivola-calc" --db "$target/RivolaDB/" --load 1 | grep -q '山田太郎' \
  || fail "the case was lost by the uninstall"
echo "install, start, reinstall and uninstall: all checks passed"
