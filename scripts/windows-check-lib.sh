# shellcheck shell=bash
# Shell functions of the Windows checks under wine64, sourced by scripts/windows-check and the
# helpers beside it. The caller defines fail (its message and exit), sets work (the folder for
# every output file) and WINEPREFIX. Every wine command runs under a time limit with its
# output in files, never a pipe: the wine server and its programs keep a pipe open.

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml=" # no runtime installers while a prefix is made

# wine_run SECONDS OUT ERR COMMAND...
wine_run() {
    local limit=$1 out=$2 err=$3
    shift 3
    timeout --kill-after=5 "$limit" "$@" </dev/null >"$out" 2>"$err"
}

# The prefix's wine session: kept alive between the commands of a check (at most 10 minutes),
# ended at its end.
start_wine() { (timeout 600 wineserver -p 60 >/dev/null 2>&1 &); }
stop_wine() { timeout 30 wineserver -k >/dev/null 2>&1 || true; }

# make_prefix DIR: a prefix fresh from wineboot (about 700 MB; 10 to 30 s on a busy machine).
make_prefix() {
    rm -rf "$1"
    WINEPREFIX=$1 wine_run 300 "$work/wineboot.out" "$work/wineboot.err" wineboot -i ||
        fail "the wine prefix $1 could not be created (see $work/wineboot.err)"
    WINEPREFIX=$1 stop_wine
}

# copy_prefix BASE DIR: a board's own prefix, a copy of a fresh one, made in a second instead of
# another wineboot. The system's own programs, libraries and fonts stay shared (hard links):
# nothing writes them. Every other file (the registry, the settings files) is the copy's own.
copy_prefix() {
    rm -rf "$2"
    cp -al "$1" "$2" || fail "the wine prefix $1 could not be copied to $2"
    local file
    while IFS= read -r -d '' file; do
        cp -p "$file" "$file.own" && mv -f "$file.own" "$file" ||
            fail "the wine prefix $2 could not be made its own"
    done < <(find "$2" -type f ! \( -path '*/drive_c/windows/*' \( -name '*.dll' -o         -name '*.exe' -o -name '*.sys' -o -name '*.drv' -o -name '*.nls' -o -name '*.ocx' -o         -name '*.cpl' -o -name '*.acm' -o -name '*.tlb' -o -name '*.ax' -o -name '*.ds' -o         -name '*.msstyles' -o -name '*.ttf' -o -name '*.fon' \) \) -print0)
}

# reg_file OUT LINE...: a file that wine's reg import takes (its first line is required).
reg_file() {
    local out=$1
    shift
    printf '%s\r\n' "Windows Registry Editor Version 5.00" "" "$@" >"$out"
}

# reg_import FILE
reg_import() {
    wine_run 60 "$work/reg.out" "$work/reg.err" wine reg import "$(winepath -w "$1" 2>>"$work/session.err")" ||
        fail "wine reg import $1 failed"
}

# reg_values KEY OUT: the values of the key and its subkeys as "KEY|name type value" lines, the
# key below HKLM in upper case, sorted; nothing when there is no such key.
reg_values() {
    wine_run 60 "$work/query.out" "$work/query.err" wine reg query "HKLM\\$1" /s || true
    tr -d '\r' <"$work/query.out" |
        awk '/^HKEY_LOCAL_MACHINE\\/ {key = toupper(substr($0, 20)); next}
             NF >= 3 && $2 ~ /^REG_/ {print key "|" $1, $2, $3}' | sort >"$2"
}

# profile_values FILE OUT: the values a profile file sets, as reg_values prints them.
profile_values() {
    tr -d '\r' <"$1" |
        awk '/^\[HKEY_LOCAL_MACHINE\\/ {key = toupper(substr($0, 21)); sub(/\]$/, "", key); next}
             /^"/ {
                 split($0, part, "=")
                 name = part[1]; value = substr($0, length(name) + 2); gsub(/"/, "", name)
                 if (value ~ /^dword:/) {
                     value = tolower(substr(value, 7)); sub(/^0+/, "", value)
                     printf "%s|%s REG_DWORD 0x%s\n", key, name, value == "" ? "0" : value
                 } else {
                     gsub(/"/, "", value); printf "%s|%s REG_SZ %s\n", key, name, value
                 }
             }' | sort >"$2"
}

# run_msiexec FOLDER MODE NAME: installs (/i) or removes (/x) FOLDER/VelmarSetup.msi silently,
# with a log; the actions' debugger output (Drubek's messages) in $work/NAME.messages.
run_msiexec() {
    (cd "$1" && wine_run 300 "$work/$3.out" "$work/$3.err" \
        env WINEDEBUG=-all,+debugstr wine msiexec "$2" VelmarSetup.msi /qn /l*v "$3.log") ||
        fail "msiexec $2 failed (see $1/$3.log)"
    sed -n 's/^.*:debugstr:OutputDebugStringA "\(.*\)"$/\1/p' "$work/$3.err" >"$work/$3.messages"
}

# run_program FOLDER NAME COMMAND...: a console program of FOLDER, its output without carriage
# returns in $work/NAME.txt.
run_program() {
    local folder=$1 name=$2
    shift 2
    (cd "$folder" && wine_run 120 "$work/$name.out" "$work/$name.err" wine "$@") ||
        fail "$* did not finish (see $work/$name.err)"
    tr -d '\r' <"$work/$name.out" >"$work/$name.txt"
}

# normalise FILE: Mornel's output but for the board manufacturer, which comes from the system's
# management service (wine's own base board), and the console's pause prompt, which may end the
# output without a line feed.
normalise() {
    awk '{ sub(/^BOARD MANUFACTURER = .*/, "BOARD MANUFACTURER = (the base board)")
           sub(/^Press any key to continue.*/, "(pause)"); print }' "$1"
}

# same_output EXPECTED ACTUAL WHAT: the two outputs line for line.
same_output() {
    diff -u "$1" "$2" >"$2.diff" || fail "$3 differs from the Linux run: $(cat "$2.diff")"
}
