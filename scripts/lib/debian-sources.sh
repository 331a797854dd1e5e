# Debian source packages through the machine's own apt sources, for the
# scripts that build libraries from them (windows-deps, web-deps). Sourced,
# not run; the sourcing script defines log().
#
# A private apt configuration holds deb-src entries made from the machine's
# own Debian deb entries (its mirror or proxy, its suites), checked against
# the Debian archive keyring, with its own index lists and archive cache, so
# the machine's /etc/apt is left alone.

zorva_keyring=/usr/share/keyrings/debian-archive-keyring.gpg
# The machine's apt configuration and release; tests name others.
zorva_apt_etc=${ZORVA_APT_ETC:-/etc/apt}
zorva_codename=$(. "${ZORVA_OS_RELEASE:-/etc/os-release}" && echo "$VERSION_CODENAME")

# zorva_deb_entries: "URI SUITE COMPONENT..." for each enabled deb entry of
# the machine's one-line sources.list and deb822 sources.list.d/*.sources.
# Only entries of this release's suites that Debian's archive keys sign are
# kept (another vendor's repository has no deb-src for these packages).
zorva_deb_entries() {
  local f
  {
    for f in "$zorva_apt_etc/sources.list" "$zorva_apt_etc"/sources.list.d/*.list; do
      [ -f "$f" ] || continue
      sed -e 's/#.*//' "$f" | awk '
        $1 != "deb" { next }
        { opts = ""; n = 2
          if ($2 ~ /^\[/) { while (n <= NF) { opts = opts " " $n; if ($n ~ /\]$/) break; n++ }; n++ }
          signed = ""; if (match(opts, /signed-by=[^] ]*/)) signed = substr(opts, RSTART + 10, RLENGTH - 10)
          line = signed == "" ? "-" : signed
          for (i = n; i <= NF; i++) line = line " " $i
          print line }'
    done
    for f in "$zorva_apt_etc"/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      # A stanza ends at a blank line; continuation lines (an inline key) are
      # skipped.
      awk '
        function flush() {
          if (types ~ /(^| )deb( |$)/ && tolower(enabled) != "no")
            { n = split(uris, u, " "); m = split(suites, s, " ")
              for (i = 1; i <= n; i++) for (j = 1; j <= m; j++) print (signed == "" ? "-" : signed), u[i], s[j], comps }
          types = uris = suites = comps = signed = enabled = "" }
        /^[ \t]*#/ { next }
        /^[ \t]*$/ { flush(); next }
        /^[ \t]/ { next }
        { key = tolower($1); sub(/^[^:]*:[ \t]*/, ""); sub(/[ \t]+$/, "")
          if (key == "types:") types = $0; else if (key == "uris:") uris = $0
          else if (key == "suites:") suites = $0; else if (key == "components:") comps = $0
          else if (key == "signed-by:") signed = ($0 == "" ? "inline-key" : $0); else if (key == "enabled:") enabled = $0 }
        END { flush() }' "$f"
    done
  } | awk '{ if (NF >= 4) print }' |
  while read -r signed uri suite comps; do
    case $suite in "$zorva_codename" | "$zorva_codename"-*) ;; *) continue ;; esac
    case $signed in - | /usr/share/keyrings/debian-archive-*) ;; *) continue ;; esac
    echo "${uri%/} $suite $comps"
  done
}

# zorva_source_list [SUITE...]: prints the private deb-src list, plus the
# main component of each SUITE named (another release) from the mirror that
# serves this release itself.
zorva_source_list() {
  local entries e uri suite release_uri=
  mapfile -t entries < <(zorva_deb_entries)
  for e in "${entries[@]}"; do
    read -r uri suite _ <<<"$e"
    [ "$suite" = "$zorva_codename" ] && [ -z "$release_uri" ] && release_uri=$uri
  done
  [ -n "$release_uri" ] || { log "no Debian deb entry for $zorva_codename in $zorva_apt_etc's sources"; return 1; }
  for e in "${entries[@]}"; do echo "deb-src [signed-by=$zorva_keyring] $e"; done
  for suite in "$@"; do echo "deb-src [signed-by=$zorva_keyring] $release_uri $suite main"; done
}

# zorva_src_version BINARY-PACKAGE: "source=version" of an installed package.
# A package installed for a second architecture too (the cross build's
# armhf -dev packages) is listed once per architecture, always at the same
# version: the first line is taken.
zorva_src_version() {
  dpkg-query -W -f='${source:Package}=${source:Version}\n' "$1" | head -n 1
}

# zorva_private_apt DIR [SUITE...]: writes the private configuration under
# DIR, reads its source indexes when the list changed or is a day old, and
# sets zorva_apt (the options that select it, for apt-get).
zorva_private_apt() {
  local aptdir=$1
  shift
  mkdir -p "$aptdir/lists/partial" "$aptdir/archives/partial"
  zorva_source_list "$@" >"$aptdir/sources.list.new" || return 1
  # A changed list (another mirror) is read afresh.
  if ! cmp -s "$aptdir/sources.list.new" "$aptdir/sources.list"; then
    mv "$aptdir/sources.list.new" "$aptdir/sources.list"
    rm -f "$aptdir/updated"
  else
    rm -f "$aptdir/sources.list.new"
  fi
  zorva_apt=(-o Dir::Etc::SourceList="$aptdir/sources.list" -o Dir::Etc::SourceParts=-
             -o Dir::State::Lists="$aptdir/lists" -o Dir::Cache="$aptdir"
             -o Dir::Cache::archives="$aptdir/archives"
             -o APT::Sandbox::User="$(id -un)")
  if [ ! -f "$aptdir/updated" ] || [ -n "$(find "$aptdir/updated" -mmin +1440)" ]; then
    log "reading the source indexes"
    apt-get -q "${zorva_apt[@]}" update >&2 || return 1
    touch "$aptdir/updated"
  fi
}

# zorva_fetch_sources DOWNLOADS WORK SOURCE=VERSION...: apt-get source checks
# every archive against the hashes of the signed Sources index; the
# downloads are kept in DOWNLOADS, so a rebuild fetches nothing. dpkg-source
# then checks them against their .dsc and unpacks each, with Debian's
# patches, as WORK/NAME-VERSION.
zorva_fetch_sources() {
  local downloads=$1 work=$2 s name version
  shift 2
  mkdir -p "$downloads"
  (cd "$downloads" && apt-get -q "${zorva_apt[@]}" source --download-only "$@") || return 1
  for s in "$@"; do
    name=${s%%=*} version=${s#*=}
    dpkg-source -x "$downloads/${name}_${version#*:}.dsc" "$work/$name-${version#*:}" || return 1
  done
}
