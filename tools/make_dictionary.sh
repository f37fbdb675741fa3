#!/bin/sh
# Regenerates assets/dictionary, the word list the game judges submitted words against, from
# Debian's large American English list, and copies that list's copyright notice beside it.
#
# The game lower-cases every submitted word before the lookup, and the lookup is exact, so only
# entries made entirely of the letters a to z can ever be matched: proper nouns, possessives
# ("cat's") and accented words are left out. The list's own order is kept.
set -eu

source_list=/usr/share/dict/american-english-large
source_copyright=/usr/share/doc/wamerican-large/copyright

repo_root=$(cd "$(dirname "$0")/.." && pwd)
out_dir="$repo_root/assets"

if [ ! -r "$source_list" ]; then
  if [ "$(id -u)" -eq 0 ]; then
    apt-get install -y wamerican-large
  else
    sudo apt-get install -y wamerican-large
  fi
fi

mkdir -p "$out_dir"
# The C locale makes [a-z] mean exactly the 26 ASCII letters, byte by byte.
LC_ALL=C grep -x '[a-z][a-z]*' "$source_list" > "$out_dir/dictionary.tmp"
mv "$out_dir/dictionary.tmp" "$out_dir/dictionary"
cp "$source_copyright" "$out_dir/dictionary.COPYRIGHT"

echo "wrote $(wc -l < "$out_dir/dictionary") words to $out_dir/dictionary"
