# shellcheck shell=bash disable=SC2034,SC2154
# What the benchmarks run on, made once and kept under $bench (sourced, $top
# set): the payloads, the installers packed around each, NSIS installers
# and archives of the same files for their sizes. Both benches take them
# from here, so that either finds what the other made.

bench_settings=$top/sample/info.ini

# bench_args [--smoke] BUILD [ROUNDS]: sets $build, $bench, $rounds, $settle.
# --smoke: small payloads of their own, one round, no settle wait; the same
# runs and checks, for make test, whose figures mean nothing.
bench_args() {
  bench_smoke='' bench_size=''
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
# under $bench, as before); code and code64, Wine's own 32- and 64-bit
# Windows programs and libraries, which a product is made of; mixed, a
# product of programs, fonts, icons, a runtime's many small text files,
# documents that are compressed already and disk images of random bytes
# (bench/make-mixed.py), where no one kind of file decides.
# QX_BENCH_PAYLOADS="code mixed" runs some of them only.
read -ra bench_payloads <<<"${QX_BENCH_PAYLOADS:-reference code code64 mixed}"
for set in "${bench_payloads[@]}"; do
  case $set in reference | code | code64 | mixed) ;; *) echo "bench: no payload $set" >&2 && exit 2 ;; esac
done

# bench_use reference|code|code64|mixed: $bench_set, $inputs (the folder of
# that payload's inputs: $inputs/payload, its installers and archives),
# $payload_title.
bench_use() {
  bench_set=$1
  case $1 in
    reference) inputs=$bench payload_title="reference payload" ;;
    code | code64)
      inputs=$bench/$1
      bench_code_source "$1"
      payload_title="real code: Wine's $bench_code_bits-bit Windows programs and libraries"
      ;;
    mixed)
      inputs=$bench/mixed
      payload_title="mixed product: programs, fonts, icons, runtime, compressed documents, disk images"
      ;;
    *) echo "bench: no payload $1" >&2; return 1 ;;
  esac
  mkdir -p "$inputs"
}

# The payloads of real files, which get the packed sizes' table.
bench_real() { [ "$bench_set" != reference ]; }

# Where the real code comes from: code, the 32-bit DLLs of Debian's wine32,
# or the 64-bit ones where that package could not be installed; code64, the
# 64-bit ones.
bench_code_source() { # code|code64 -> $bench_code_dir, $bench_code_bits
  bench_code_dir=/usr/lib/i386-linux-gnu/wine/i386-windows bench_code_bits=32
  if [ "$1" = code64 ] || [ ! -d "$bench_code_dir" ]; then
    bench_code_dir=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows bench_code_bits=64
  fi
  [ -d "$bench_code_dir" ] || { echo "bench: no Windows libraries of Wine's to make the real-code payload of" >&2; return 1; }
}

# The mixed product's pictures and fonts come from these; a build machine
# installs without recommended packages, which may leave them out.
bench_mixed_packages=(adwaita-icon-theme fonts-dejavu-core)

# bench_need_packages PACKAGE...: installs those missing, as scripts/setup
# does; nothing when all are there.
bench_need_packages() {
  local p missing=() sudo_cmd=()
  for p; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  echo "bench: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq || echo "bench: going on with the package indexes that arrived"
  # Without them the payload is made of what there is (its key says so).
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" \
    >/dev/null || echo "bench: WARNING: ${missing[*]} not installed; the mixed product is made without them"
}

# Made again when its recipe, size or source changed; the installers below
# are keyed on it, so that none outlives the payload it was made of. The
# mixed product's key is its plan: every file it would make and the size
# and time of what that is made of.
bench_payload() { # -> $inputs/payload
  local key
  case $bench_set in
    reference) key=$( (cat "$top/bench/make-payload.py"; echo "$bench_size") | sha256sum | cut -c1-16) ;;
    code | code64)
      key=$( (declare -f bench_code_payload; echo "$bench_size"
        cd "$bench_code_dir" && LC_ALL=C find . -printf '%P %s %T@\n' | LC_ALL=C sort) | sha256sum | cut -c1-16)
      ;;
    mixed)
      bench_need_packages "${bench_mixed_packages[@]}"
      key=$( (cat "$top/bench/make-mixed.py"
        python3 "$top/bench/make-mixed.py" "$inputs/payload" ${bench_size:+"$bench_size"} --plan) | sha256sum | cut -c1-16)
      ;;
  esac
  [ "$(cat "$inputs/payload.stamp" 2>/dev/null)" = "$key" ] && return 0
  rm -rf "$inputs/payload" "$inputs/payload.tmp" "$inputs/payload.stamp"
  case $bench_set in
    reference) python3 "$top/bench/make-payload.py" "$inputs/payload" ${bench_size:+"$bench_size"} ;;
    code | code64) bench_code_payload "$inputs/payload" ;;
    mixed)
      # Into a folder of its own first: a run cut short leaves no payload
      # that looks whole.
      python3 "$top/bench/make-mixed.py" "$inputs/payload.tmp" ${bench_size:+"$bench_size"}
      mv "$inputs/payload.tmp" "$inputs/payload"
      ;;
  esac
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
  bench_pack_of "$bench_settings" "$inputs/payload" "$(cat "$inputs/payload.stamp")" "$@"
}

# The same for another product folder: SETTINGS and PAYLOAD, STAMP the
# payload's key; an option naming an installer (--update-from) brings its key.
bench_pack_of() { # SETTINGS PAYLOAD STAMP OUT WINBUILD [QXPACK OPTION...]
  local settings=$1 payload=$2 stamp=$3 out=$4 win=$5 qxpack=$build/host/packer/qxpack key option
  shift 5
  key=$( (echo "$stamp"; cat "$qxpack" "$win/app/setup-image.exe" "$win/app/link-kit/commands.txt" "$settings"
    [ $# -eq 0 ] || echo "$*"
    for option; do [[ $option != *.exe ]] || cat "${option%.exe}.key"; done) | sha256sum | cut -c1-16)
  [ -f "$out" ] && [ "$(cat "${out%.exe}.key" 2>/dev/null)" = "$key" ] && return 0
  echo "bench: packing $(basename "$out") of the $payload_title with qxpack${1:+ $*}"
  rm -f "${out%.exe}.key"
  "$qxpack" build --settings "$settings" --payload "$payload" --out "${out%.exe}.tmp.exe" \
    --kit "$win/app/link-kit" "$@" >/dev/null
  mv "${out%.exe}.tmp.exe" "$out"
  echo "$key" >"${out%.exe}.key"
}

# The product's next version (bench/make-next-version.py: 5 % of the
# programs rebuilt, a few new, a few gone), under $inputs/next: its payload
# and settings (the version one up), its full installer, the update from
# SETUP (the installer of $inputs/payload) and, as the update's yardstick,
# the rebuilt and new files alone packed by qxpack as a full installer.
bench_next() { # SETUP WINBUILD [QXPACK OPTION...]
  local setup=$1 win=$2 key changed
  shift 2
  next=$inputs/next
  mkdir -p "$next"
  key=$( (cat "$inputs/payload.stamp" "$top/bench/make-next-version.py") | sha256sum | cut -c1-16)
  if [ "$(cat "$next/payload.stamp" 2>/dev/null)" != "$key" ]; then
    rm -rf "$next/payload" "$next/alone" "$next/payload.stamp"
    python3 "$top/bench/make-next-version.py" "$inputs/payload" "$next/payload"
    mkdir -p "$next/alone"
    changed=$(python3 "$top/bench/make-next-version.py" "$inputs/payload" "$next/payload" --plan |
      sed -n 's/^\(changed\|new\) //p' | tr ' ' '\n')
    (cd "$next/payload" && xargs -a <(echo "$changed") cp -p -t "$next/alone")
    echo "$key" >"$next/payload.stamp"
  fi
  # The version one up, the rest of the settings as they are.
  perl -pe 's/^(DisplayVersion\s*=\s*\S*?)(\d+)(\s*)$/$1 . ($2 + 1) . $3/e;
    s/^(MyVersion\s*=\s*)(\d+)(\s*)$/$1 . ($2 + 1) . $3/e' "$bench_settings" >"$next/info.ini"
  bench_pack_of "$next/info.ini" "$next/payload" "$key" "$next/setup.exe" "$win" "$@"
  bench_pack_of "$next/info.ini" "$next/payload" "$key" "$next/update.exe" "$win" "$@" --update-from "$setup"
  bench_pack_of "$next/info.ini" "$next/alone" "$key alone" "$next/alone.exe" "$win" "$@"
}

# The update package's size against the rebuilt and new files packed alone.
bench_next_sizes() {
  local update alone
  update=$(stat -c %s "$next/update.exe") alone=$(stat -c %s "$next/alone.exe")
  printf '%-46s %11s   %s\n' "(U) update package, version 1 to 2" "$update" \
    "<= 1.05 x (A): $(if [ "$(echo "$update <= 1.05 * $alone" | bc)" = 1 ]; then echo met; else echo "NOT met"; fi) ($(printf '%.3f' "$(echo "scale=6; $update / $alone" | bc)"))"
  printf '%-46s %11s\n' "(A) the rebuilt and new files alone, by qxpack" "$alone"
  printf '%-46s %11s\n' "(F) version 2's full installer" "$(stat -c %s "$next/setup.exe")"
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

# The archive behind SETUP's image, as the installer reads it, for the
# native runs and the archive's sizes: ARCHIVE, and its size in ARCHIVE.size.
bench_archive() { # SETUP ARCHIVE
  local info offset size
  [ -f "$2" ] && [ "$(cat "$2.key" 2>/dev/null)" = "$(cat "${1%.exe}.key")" ] && return 0
  info=$("$build/host/packer/qxpack" verify --test-allow-x64-image "$1")
  offset=$(sed -n 's/^archive: *offset \([0-9]*\), size.*/\1/p' <<<"$info")
  size=$(sed -n 's/^archive: .*size \([0-9]*\).*/\1/p' <<<"$info")
  head -c $((offset + size)) "$1" | tail -c "$size" >"$2.tmp"
  mv "$2.tmp" "$2"
  echo "$size" >"$2.size"
  cp "${1%.exe}.key" "$2.key"
}

# qxpack's --smallest (one solid block, a large dictionary, decoded on one
# thread), where this qxpack has it: its usage says so.
bench_has_smallest() {
  local usage
  usage=$("$build/host/packer/qxpack" --help 2>&1) || true
  [[ $usage == *--smallest* ]]
}

# The update package, where this qxpack makes them: on the 32-bit real code
# (the payload the update bench is set on).
bench_has_update() {
  local usage
  [ "$bench_set" = code ] || return 1
  usage=$("$build/host/packer/qxpack" --help 2>&1) || true
  [[ $usage == *--update-from* ]]
}

# What a real payload's packed sizes are set against, made once (minutes
# each): NSIS installers with the default 8 MB and a 64 MB dictionary, and
# 7zz a -mx=9 of the same files.
bench_yardsticks() { # TARGET
  bench_nsis "$1"
  bench_nsis "$1" 64
  bench_7zz mx9 -mx=9
}

# A real payload's packed sizes, for both benches' tables: our setup.exe as
# qxpack packs by default and with --smallest (SMALLEST empty where qxpack
# has no --smallest), beside the yardsticks. 7zz's archive gets our image
# and filler (everything before the archive) added, so that the smallest
# download is set against the same archive in our file.
bench_code_sizes() { # SETUP SMALLEST TARGET
  local ours smallest=${2:-} nsis nsis64 mx9 image zi
  ours=$(stat -c %s "$1") nsis=$(stat -c %s "$(bench_nsis_exe "$3")")
  nsis64=$(stat -c %s "$(bench_nsis_exe "$3" 64)") mx9=$(stat -c %s "$inputs/mx9.7z")
  image=$(sed -n 's/^archive: *offset \([0-9]*\), size.*/\1/p' <<<"$("$build/host/packer/qxpack" verify \
    --test-allow-x64-image "$1")")
  zi=$((mx9 + image))
  size_row() { printf '%-46s %11s %8s   %s\n' "$@" | sed 's/ *$//'; }
  of_zi() { printf '%.3f' "$(echo "scale=6; $1 / $zi" | bc)"; }
  # met when VALUE OP LIMIT holds, on the bytes
  holds() { if [ "$(echo "$1 $2 $3" | bc)" = 1 ]; then echo met; else echo "NOT met"; fi; }
  size_row "packed size" "bytes" "/ (z+i)" "target"
  size_row "(s) our setup.exe" "$ours" "$(of_zi "$ours")" \
    "< (n): $(holds "$ours" "<" "$nsis"); <= 1.04 x (n64): $(holds "$ours" "<=" "1.04 * $nsis64")"
  if [ -n "$smallest" ]; then
    smallest=$(stat -c %s "$smallest")
    size_row "(s') our setup.exe, qxpack --smallest" "$smallest" "$(of_zi "$smallest")" \
      "<= (n64): $(holds "$smallest" "<=" "$nsis64"); <= 1.01 x (z+i): $(holds "$smallest" "<=" "1.01 * $zi")"
  else
    echo "(s') our setup.exe, qxpack --smallest: not measured: qxpack has no --smallest"
  fi
  size_row "(n) NSIS, solid LZMA, 8 MB dictionary" "$nsis" "$(of_zi "$nsis")"
  size_row "(n64) NSIS, solid LZMA, 64 MB dictionary" "$nsis64" "$(of_zi "$nsis64")"
  size_row "(z) 7zz a -mx=9" "$mx9" "$(of_zi "$mx9")"
  size_row "(i) our image, filler and record" "$image" "" "(the archive's offset)"
  size_row "(z+i) 7zz a -mx=9 + (i)" "$zi" "1.000"
}
