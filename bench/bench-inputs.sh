# What the benchmarks run on, made once and kept under $bench (sourced, $top
# set): the two payloads, the installer packed around each, NSIS installers
# and archives of the same files for their sizes. Both benches take them
# from here, so that either finds what the other made.

bench_settings=$top/sample/info.ini

# bench_args [--smoke] BUILD [ROUNDS]: sets $build, $bench, $rounds, $settle.
# --smoke: small payloads of their own, one round, no settle wait; the same
# runs and checks, for make test, whose figures mean nothing.
bench_args() {
  bench_smoke= bench_size=
  if [ "${1:-}" = --smoke ]; then bench_smoke=1 bench_size=--small; shift; fi
  build=$(cd "$1" && pwd) rounds=${2:-3} bench=$build/bench settle=${QX_BENCH_SETTLE:-45}
  if [ -n "$bench_smoke" ]; then
    bench=$build/bench-smoke rounds=1 settle=0
    echo "bench: smoke run: small payloads, one round, no settle wait; the figures mean nothing"
  fi
  mkdir -p "$bench"
}

# The payloads every bench runs on, in the order of their tables:
# reference, the made-up files the first targets were set on (kept directly
# under $bench, as before), and code, Wine's own Windows programs and
# libraries, which a product is made of.
bench_payloads=(reference code)

# bench_use reference|code: $inputs, the folder of that payload's inputs
# ($inputs/payload, its installers and archives); $payload_title.
bench_use() {
  case $1 in
    reference) inputs=$bench payload_title="reference payload" ;;
    code)
      inputs=$bench/code
      bench_code_source
      payload_title="real code: Wine's $bench_code_bits-bit Windows programs and libraries"
      ;;
    *) echo "bench: no payload $1" >&2; return 1 ;;
  esac
  mkdir -p "$inputs"
}

# Where the real code comes from: the 32-bit DLLs of Debian's wine32, or
# the 64-bit ones where that package could not be installed.
bench_code_source() { # -> $bench_code_dir, $bench_code_bits
  bench_code_dir=/usr/lib/i386-linux-gnu/wine/i386-windows bench_code_bits=32
  [ -d "$bench_code_dir" ] || bench_code_dir=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows bench_code_bits=64
  [ -d "$bench_code_dir" ] || { echo "bench: no Windows libraries of Wine's to make the real-code payload of" >&2; return 1; }
}

# Made again when its recipe, size or source changed; the installers below
# are keyed on it, so that none outlives the payload it was made of.
bench_payload() { # -> $inputs/payload
  local key
  if [ "$inputs" = "$bench" ]; then
    key=$( (cat "$top/bench/make-payload.py"; echo "$bench_size") | sha256sum | cut -c1-16)
  else
    key=$( (declare -f bench_code_payload; echo "$bench_size"
      cd "$bench_code_dir" && LC_ALL=C find . -printf '%P %s %T@\n' | LC_ALL=C sort) | sha256sum | cut -c1-16)
  fi
  [ "$(cat "$inputs/payload.stamp" 2>/dev/null)" = "$key" ] && return 0
  rm -rf "$inputs/payload" "$inputs/payload.stamp"
  if [ "$inputs" = "$bench" ]; then
    python3 "$top/bench/make-payload.py" "$inputs/payload" $bench_size
  else
    bench_code_payload "$inputs/payload"
  fi
  echo "$key" >"$inputs/payload.stamp"
}

# Copies as regular files with their times. The smoke slice: every 20th
# file in name order up to 512 KB, a few MB of the same kinds of file.
bench_code_payload() { # DEST
  local dest=$1 name
  mkdir -p "$dest.tmp"
  (cd "$bench_code_dir" && LC_ALL=C find . -maxdepth 1 -type f -printf '%P\n' | LC_ALL=C sort |
    if [ -n "$bench_size" ]; then
      awk 'NR % 20 == 1' | while read -r name; do if [ "$(stat -L -c %s "$name")" -le 524288 ]; then echo "$name"; fi; done
    else cat; fi) |
    while read -r name; do cp -L --preserve=timestamps "$bench_code_dir/$name" "$dest.tmp/$name"; done
  mv "$dest.tmp" "$dest"
  echo "bench: $(find "$dest" -type f | wc -l) files of $bench_code_dir in $dest"
}

# Packing 300 MB takes minutes: only again when the payload, the packer, the
# image or the settings changed. By content: every build rewrites the link
# kit's command list.
bench_pack() { # OUT WINBUILD [QXPACK OPTION...]
  local out=$1 win=$2 qxpack=$build/host/packer/qxpack key
  shift 2
  key=$( (cat "$inputs/payload.stamp" "$qxpack" "$win/app/setup-image.exe" "$win/app/link-kit/commands.txt" \
    "$bench_settings"
    [ $# -eq 0 ] || echo "$*") | sha256sum | cut -c1-16)
  [ -f "$out" ] && [ "$(cat "${out%.exe}.key" 2>/dev/null)" = "$key" ] && return 0
  echo "bench: packing $(basename "$out") of the $payload_title with qxpack"
  rm -f "${out%.exe}.key"
  "$qxpack" build --settings "$bench_settings" --payload "$inputs/payload" --out "${out%.exe}.tmp.exe" \
    --kit "$win/app/link-kit" "$@" >/dev/null
  mv "${out%.exe}.tmp.exe" "$out"
  echo "$key" >"${out%.exe}.key"
}

# bench_nsis TARGET [DICT_MB]: TARGET x86-unicode or amd64-unicode; DICT_MB
# the LZMA dictionary in MB (NSIS's default is 8) -> $(bench_nsis_exe ...).
bench_nsis_exe() { echo "$inputs/nsis-setup-$1${2:+-d$2}.exe"; }
bench_nsis() {
  local exe script key
  exe=$(bench_nsis_exe "$@")
  script=$(cat <<NSI
Target $1
Unicode true
SetCompressor /SOLID lzma
${2:+SetCompressorDictSize $2}
OutFile "$exe.tmp"
InstallDir "C:\\nsis-out"
RequestExecutionLevel user
Section
  SetOutPath "\$INSTDIR"
  File /r "$inputs/payload/*"
SectionEnd
NSI
  )
  key=$( (cat "$inputs/payload.stamp"; echo "$script") | sha256sum | cut -c1-16)
  [ -f "$exe" ] && [ "$(cat "${exe%.exe}.key" 2>/dev/null)" = "$key" ] && return 0
  echo "bench: building the NSIS installer $(basename "$exe")"
  rm -f "${exe%.exe}.key"
  echo "$script" >"${exe%.exe}.nsi"
  makensis -V1 "${exe%.exe}.nsi" >/dev/null
  mv "$exe.tmp" "$exe"
  echo "$key" >"${exe%.exe}.key"
}

# bench_7zz NAME OPTION...: 7zz a of the payload with OPTION -> $inputs/NAME.7z
# (default.7z: -mx=5, the archive's yardstick; mx9.7z: -mx=9, the size to aim at).
bench_7zz() {
  local archive=$inputs/$1.7z key
  shift
  key=$( (cat "$inputs/payload.stamp"; echo "$*") | sha256sum | cut -c1-16)
  [ -f "$archive" ] && [ "$(cat "${archive%.7z}.key" 2>/dev/null)" = "$key" ] && return 0
  echo "bench: packing $(basename "$archive") with 7zz a $*"
  rm -f "$archive" "$archive.tmp" "${archive%.7z}.key"
  (cd "$inputs/payload" && 7zz a -bd "$@" "$archive.tmp" . >/dev/null)
  mv "$archive.tmp" "$archive"
  echo "$key" >"${archive%.7z}.key"
}

# The real-code payload's packed sizes, for both benches' tables, beside
# 7zz a -mx=9 of the same files (the size to aim at). After bench_pack
# SETUP, bench_nsis TARGET, bench_nsis TARGET 64 and bench_7zz mx9 -mx=9.
bench_code_sizes() { # SETUP TARGET
  local ours nsis nsis64 mx9
  ours=$(stat -c %s "$1") nsis=$(stat -c %s "$(bench_nsis_exe "$2")")
  nsis64=$(stat -c %s "$(bench_nsis_exe "$2" 64)") mx9=$(stat -c %s "$inputs/mx9.7z")
  size_row() { printf '%-46s %11s %7s   %s\n' "$@" | sed 's/ *$//'; }
  of_mx9() { printf '%.3f' "$(echo "scale=6; $1 / $mx9" | bc)"; }
  size_row "packed size" "bytes" "/ (z)" "target"
  size_row "(s) our setup.exe" "$ours" "$(of_mx9 "$ours")" \
    "<= (n64): $([ "$ours" -le "$nsis64" ] && echo met || echo "NOT met")"
  size_row "(n) NSIS, solid LZMA, 8 MB dictionary" "$nsis" "$(of_mx9 "$nsis")"
  size_row "(n64) NSIS, solid LZMA, 64 MB dictionary" "$nsis64" "$(of_mx9 "$nsis64")"
  size_row "(z) 7zz a -mx=9" "$mx9" "1.000"
}
