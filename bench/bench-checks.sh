# What every bench checks before it trusts a run (sourced): that an output
# folder is the payload, and that every figure was measured.

# bench_same_as_payload FOLDER PAYLOAD [SETTINGS]: FOLDER holds exactly the
# files and folders of PAYLOAD with the same bytes. With SETTINGS (unpacked
# from a qxpack archive), it also holds the install record at its top and
# nothing else: uninstall.ini equal to SETTINGS, uninstall.lst naming every
# item of FOLDER, the record's two files included. Prints what differs.
bench_same_as_payload() {
  local folder=${1%/} payload=${2%/} settings=${3:-} out rest listed items expected
  out=$(LC_ALL=C diff -rq "$payload" "$folder" 2>&1)
  [ $? -le 1 ] || { echo "cannot compare $folder: $(head -n 3 <<<"$out")"; return 1; }
  rest=$out
  if [ -n "$settings" ]; then
    # Only the record's own names at the top; the same names deeper are payload.
    rest=$(grep -vxF -e "Only in $folder: uninstall.lst" -e "Only in $folder: uninstall.ini" <<<"$out")
    if [ ! -f "$folder/uninstall.lst" ] || [ ! -f "$folder/uninstall.ini" ]; then
      echo "no install record (uninstall.lst, uninstall.ini) at the top of $folder"
      return 1
    fi
  fi
  if [ -n "$rest" ]; then
    echo "$folder differs from the payload: $(head -n 5 <<<"$rest" | tr '\n' ';')"
    return 1
  fi
  [ -n "$settings" ] || return 0
  cmp -s "$settings" "$folder/uninstall.ini" || { echo "$folder/uninstall.ini is not $settings"; return 1; }
  # A header, one "F path" or "D path" line per item ("\" between names), an
  # end line with the count.
  listed=$(tr -d '\r' <"$folder/uninstall.lst")
  items=$(sed '1d;$d' <<<"$listed")
  if [ "$(head -n 1 <<<"$listed")" != "qx-item-list 1" ] ||
    [ "$(tail -n 1 <<<"$listed")" != "end $(grep -c . <<<"$items")" ]; then
    echo "$folder/uninstall.lst is not a whole item list"
    return 1
  fi
  expected=$(cd "$folder" && find . -mindepth 1 \( -type d -printf 'D %P\n' -o -printf 'F %P\n' \) | tr / '\\' |
    LC_ALL=C sort)
  if [ "$(LC_ALL=C sort <<<"$items")" != "$expected" ]; then
    echo "$folder/uninstall.lst does not name exactly the items of the folder"
    return 1
  fi
}

# bench_figures TIMES FIELDS ROUNDS KEY...: each KEY has ROUNDS lines in
# TIMES, each of FIELDS fields, the last a positive number, so that no
# median or ratio is made of a figure that was never measured.
bench_figures() {
  local times=$1 fields=$2 rounds=$3 key bad
  shift 3
  for key; do
    bad=$(awk -v k="$key" -v f="$fields" -v n="$rounds" '
      $1 == k { seen++; if (NF != f || $NF !~ /^[0-9]*\.?[0-9]+$/ || $NF + 0 <= 0) bad = bad " [" $0 "]" }
      END { if (seen != n) print "recorded " seen + 0 " times, not " n; else if (bad != "") print "not a positive number:" bad }' \
      "$times")
    [ -z "$bad" ] || { echo "bench: figure $key: $bad" >&2; return 1; }
  done
}
