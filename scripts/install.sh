#!/usr/bin/env bash
# Installs Rivola for this user: the programs, their shared libraries and the help pages go to
# PREFIX/Kestrum/Rivola/; a desktop entry puts "Rivola 引直計算" into the desktop's menu with its icon
# (in the user's hicolor icon theme); rivola-calc goes on the PATH (~/.local/bin) with its manual page.
#
#   scripts/install.sh [--prefix DIR] [--no-build]     install or update (default DIR: ~/.local/opt)
#   scripts/install.sh --uninstall [--prefix DIR]      remove the programs and the desktop entry
#
# The database folder (RivolaDB/), "DBPath.ini" and the user's settings are never touched: an update
# keeps them, an uninstall leaves them where they are and says so.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
prefix="$HOME/.local/opt"
uninstall=false
build=true

usage() {
  sed -n '2,9p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
}

while (($#)); do
  case $1 in
    --prefix)
      (($# >= 2)) || { echo "install.sh: --prefix needs a folder" >&2; exit 2; }
      prefix=$2
      shift 2
      ;;
    --prefix=*) prefix=${1#--prefix=}; shift ;;
    --uninstall) uninstall=true; shift ;;
    --no-build) build=false; shift ;;
    -h | --help) usage; exit 0 ;;
    *) echo "install.sh: unknown argument: $1" >&2; usage >&2; exit 2 ;;
  esac
done

# The desktop entry quotes the program's path; characters that its format would need escaped
# twice are refused instead.
check_folder_name() {
  if [[ -z $1 || $1 == *[\"\`\$\\%]* || $1 == *$'\n'* ]]; then
    echo "install.sh: the folder name may not be empty or contain \" \` \$ \\ % or a line break: $1" >&2
    exit 2
  fi
}
check_folder_name "$prefix"
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)
check_folder_name "$prefix"
target="$prefix/Kestrum/Rivola"
manifest="$target/.installed-files"
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
applications="$data_home/applications"
entry="$applications/kestrum-rivola.desktop"
icon_name=kestrum-rivola
icon_sizes=(32 256)
manual="$data_home/man/man1/rivola-calc.1"
command_link="$HOME/.local/bin/rivola-calc"

# The files outside the program folder: the icons, the manual page and the command on the PATH.
# The link is removed only while it still points into this installation.
remove_desktop_files() {
  rm -f -- "$entry"
  local size
  for size in "${icon_sizes[@]}"; do
    rm -f -- "$data_home/icons/hicolor/${size}x${size}/apps/$icon_name.png"
  done
  rm -f -- "$manual"
  if [[ -L $command_link && $(readlink -- "$command_link") == "$target/rivola-calc" ]]; then
    rm -f -- "$command_link"
  fi
}

# Removes the files an earlier install recorded. Only plain names inside the program folder are
# accepted from the record, so a damaged record can never reach the database folder or beyond.
remove_recorded_files() {
  [[ -f $manifest ]] || return 0
  local name
  while IFS= read -r name; do
    [[ -n $name && $name != /* && $name != *..* && $name != RivolaDB* && $name != DBPath.ini ]] || continue
    rm -f -- "$target/$name"
  done <"$manifest"
  rm -f -- "$manifest"
  # Folders the install made, when nothing else is left in them.
  find "$target" -mindepth 1 -depth -type d \! -path "$target/RivolaDB*" -empty -delete 2>/dev/null || true
}

if $uninstall; then
  if [[ ! -f $manifest ]]; then
    echo "No installed Rivola found in $target." >&2
    remove_desktop_files
    exit 1
  fi
  remove_recorded_files
  remove_desktop_files
  command -v update-desktop-database >/dev/null && update-desktop-database -q "$applications" 2>/dev/null || true
  echo "Rivola has been removed from $target."
  if [[ -d $target/RivolaDB ]]; then
    echo "The database folder stays where it is: $target/RivolaDB"
    echo "(delete it yourself once its cases are no longer needed, or install again to use it)."
  fi
  rmdir -- "$target" "$prefix/Kestrum" 2>/dev/null || true
  exit 0
fi

build_dir=${RIVOLA_BUILD_DIR:-$root/build}
if $build; then
  "$root/scripts/install-deps.sh"
  RIVOLA_BUILD_DIR=$build_dir "$root/scripts/build.sh"
fi
source_dir="$build_dir/Kestrum/Rivola"
[[ -x $source_dir/Rivola1 ]] || { echo "install.sh: no built program in $source_dir" >&2; exit 1; }

# What belongs to the installation: the programs, the shared libraries and the help pages (the
# window icons are built into the programs). What the program makes beside itself at run time (RivolaDB/, "DBPath.ini", lock files,
# quarantined tables) is not taken from the build folder.
installable_files() {
  (
    cd "$source_dir"
    find . -maxdepth 1 -type f -perm -u+x \! -name '*.ini' -printf '%P\n'
    find . -maxdepth 1 -type f \( -name '*.so' -o -name '*.so.*' -o -name '*.png' \) \! -perm -u+x -printf '%P\n'
    find help -type f -printf '%p\n' 2>/dev/null || true
  ) | sort -u
}

mkdir -p "$target"
old_manifest=$(mktemp)
trap 'rm -f -- "$old_manifest"' EXIT
[[ -f $manifest ]] && cp -- "$manifest" "$old_manifest"

new_manifest="$manifest.new"
: >"$new_manifest"
while IFS= read -r name; do
  mkdir -p "$(dirname "$target/$name")"
  # Copied under a temporary name and renamed, so a copy of Rivola that is running keeps its file.
  cp -p -- "$source_dir/$name" "$target/$name.installing"
  mv -f -- "$target/$name.installing" "$target/$name"
  echo "$name" >>"$new_manifest"
done < <(installable_files)

# Files of the earlier installation that this one no longer has.
while IFS= read -r name; do
  grep -qxF -- "$name" "$new_manifest" && continue
  [[ -n $name && $name != /* && $name != *..* && $name != RivolaDB* && $name != DBPath.ini ]] || continue
  rm -f -- "$target/$name"
done <"$old_manifest"
mv -f -- "$new_manifest" "$manifest"

# The icon in the sizes the program has, in the user's icon theme, so the entry names it by name.
for size in "${icon_sizes[@]}"; do
  icon_folder="$data_home/icons/hicolor/${size}x${size}/apps"
  mkdir -p "$icon_folder"
  cp -- "$root/util/icons/rivola-$size.png" "$icon_folder/$icon_name.png.installing"
  mv -f -- "$icon_folder/$icon_name.png.installing" "$icon_folder/$icon_name.png"
done

# rivola-calc on the PATH, and its manual page where man finds it for that PATH entry.
mkdir -p "$(dirname "$manual")" "$(dirname "$command_link")"
cp -- "$root/docs/rivola-calc.1" "$manual"
if [[ -e $command_link && ! -L $command_link ]]; then
  echo "install.sh: $command_link is not a link made by this script; it was left as it is." >&2
else
  ln -sfn -- "$target/rivola-calc" "$command_link"
fi

# The desktop entry. StartupWMClass is the window class the program's windows carry, so docks
# and window switchers group them under the entry.
mkdir -p "$applications"
cat >"$entry.new" <<ENTRY
[Desktop Entry]
Type=Application
Version=1.0
Name=Rivola 引直計算
GenericName=利息制限法引直計算
Comment=取引履歴を利息制限法の利率で引き直し、過払金と計算書を作成します
Keywords=過払;過払金;引き直し;引直計算;利息制限法;債務整理;計算書;取引履歴;
Exec="$target/Rivola1"
Path=$target
Icon=$icon_name
Terminal=false
Categories=Office;Finance;
StartupNotify=true
StartupWMClass=Rivola
ENTRY
mv -f -- "$entry.new" "$entry"
command -v update-desktop-database >/dev/null && update-desktop-database -q "$applications" 2>/dev/null || true

echo "Rivola is installed in $target."
echo "The menu entry is $entry."
case ":$PATH:" in
  *":$HOME/.local/bin:"*) ;;
  *) echo "rivola-calc is in $HOME/.local/bin, which is not on your PATH yet (it is after a new login on Debian)." ;;
esac
if [[ -d $target/RivolaDB ]]; then
  echo "The database folder $target/RivolaDB was kept."
fi
