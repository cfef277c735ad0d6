# What the benchmarks run on, made once and kept under $bench (sourced, $top
# set): the reference payload, the installer packed around it and an NSIS
# installer of it. Both benches take them from here, so that either finds
# what the other made.

bench_settings=$top/sample/info.ini

# bench_args [--smoke] BUILD [ROUNDS]: sets $build, $bench, $rounds, $settle.
# --smoke: a small payload of its own, one round, no settle wait; the same
# runs and checks, for make test, whose figures mean nothing.
bench_args() {
  bench_smoke= bench_size=
  if [ "${1:-}" = --smoke ]; then bench_smoke=1 bench_size=--small; shift; fi
  build=$(cd "$1" && pwd) rounds=${2:-3} bench=$build/bench settle=${QX_BENCH_SETTLE:-45}
  if [ -n "$bench_smoke" ]; then
    bench=$build/bench-smoke rounds=1 settle=0
    echo "bench: smoke run: a small payload, one round, no settle wait; the figures mean nothing"
  fi
  mkdir -p "$bench"
}

# Made again when its recipe or size changed; the installers below are keyed
# on it, so that none outlives the payload it was made of.
bench_payload() { # -> $bench/payload
  local key
  key=$( (cat "$top/bench/make-payload.py"; echo "$bench_size") | sha256sum | cut -c1-16)
  [ "$(cat "$bench/payload.stamp" 2>/dev/null)" = "$key" ] && return 0
  rm -rf "$bench/payload" "$bench/payload.stamp"
  python3 "$top/bench/make-payload.py" "$bench/payload" $bench_size
  echo "$key" >"$bench/payload.stamp"
}

# Packing 300 MB takes minutes: only again when the payload, the packer, the
# image or the settings changed. By content: every build rewrites the link
# kit's command list.
bench_pack() { # OUT WINBUILD [QXPACK OPTION...]
  local out=$1 win=$2 qxpack=$build/host/packer/qxpack key
  shift 2
  key=$( (cat "$bench/payload.stamp" "$qxpack" "$win/app/setup-image.exe" "$win/app/link-kit/commands.txt" \
    "$bench_settings"
    [ $# -eq 0 ] || echo "$*") | sha256sum | cut -c1-16)
  [ -f "$out" ] && [ "$(cat "${out%.exe}.key" 2>/dev/null)" = "$key" ] && return 0
  echo "bench: packing $(basename "$out") with qxpack"
  rm -f "${out%.exe}.key"
  "$qxpack" build --settings "$bench_settings" --payload "$bench/payload" --out "${out%.exe}.tmp.exe" \
    --kit "$win/app/link-kit" "$@" >/dev/null
  mv "${out%.exe}.tmp.exe" "$out"
  echo "$key" >"${out%.exe}.key"
}

bench_nsis() { # TARGET (x86-unicode, amd64-unicode) -> $bench/nsis-setup-TARGET.exe
  local exe=$bench/nsis-setup-$1.exe script key
  script=$(cat <<NSI
Target $1
Unicode true
SetCompressor /SOLID lzma
OutFile "$exe.tmp"
InstallDir "C:\\nsis-out"
RequestExecutionLevel user
Section
  SetOutPath "\$INSTDIR"
  File /r "$bench/payload/*"
SectionEnd
NSI
  )
  key=$( (cat "$bench/payload.stamp"; echo "$script") | sha256sum | cut -c1-16)
  [ -f "$exe" ] && [ "$(cat "${exe%.exe}.key" 2>/dev/null)" = "$key" ] && return 0
  echo "bench: building the NSIS installer"
  rm -f "${exe%.exe}.key"
  echo "$script" >"$bench/payload-$1.nsi"
  makensis -V1 "$bench/payload-$1.nsi" >/dev/null
  mv "$exe.tmp" "$exe"
  echo "$key" >"${exe%.exe}.key"
}
