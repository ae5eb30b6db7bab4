# Shared helpers for the Tamblo scripts. Source it; do not run it.
set -euo pipefail

TAMBLO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Lets ccache reuse objects between clones in different folders.
export CCACHE_BASEDIR="$TAMBLO_ROOT"
# The build folder is part of the hash of objects with debug information
# unless told otherwise; clones in other folders then never share them.
export CCACHE_NOHASHDIR=1
# SYSDBA's password for the scripts that create and upgrade databases: the
# data module's default, unless the administrator changed it and exports the
# new one in TAMBLO_SYSDBA_PASSWORD. isql gets it through its environment,
# never on a command line (which any user's ps shows).
TAMBLO_SYSDBA_PASSWORD="${TAMBLO_SYSDBA_PASSWORD:-plumtree7}"
# The port of the Firebird server the tests start, and the scripts' default.
TAMBLO_FB_PORT=3050

# Debian packages every build, run and test needs.
TAMBLO_PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  firebird3.0-server firebird3.0-utils firebird-dev libfbclient2
  qt6-base-dev qt6-translations-l10n libasio-dev libssl-dev openssl nlohmann-json3-dev
  libsimpleini-dev libsodium-dev
  libgtest-dev libgmock-dev xvfb xauth fonts-dejavu-core libpng-dev
  clang libclang-rt-14-dev
  chromium
)

log() { printf '[tamblo] %s\n' "$*" >&2; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the Debian packages that are missing; does nothing when all are there.
install_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "installing: ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Node.js and npm install the browser libraries and the browser-test driver.
# The machines come with Node.js; Debian's packages are the fallback.
ensure_node() {
  command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1 && return 0
  install_packages nodejs npm
}

# Installs the npm packages pinned in DIR/package-lock.json (DIR relative to
# the repository) with npm ci, unless DIR/node_modules already holds exactly
# that package.json and lock.
npm_ci() {
  local dir="$TAMBLO_ROOT/$1" sum
  sum="$(cat "$dir/package.json" "$dir/package-lock.json" | sha256sum | cut -d' ' -f1)"
  if [ "$(cat "$dir/node_modules/.tamblo-installed" 2>/dev/null)" = "$sum" ]; then
    return 0
  fi
  log "installing the npm packages of $1"
  # One more try after a pause: a registry hiccup should not fail a build.
  (cd "$dir" && { npm ci --no-audit --no-fund --loglevel=error >/dev/null ||
    { sleep 5; npm ci --no-audit --no-fund --loglevel=error >/dev/null; }; })
  echo "$sum" >"$dir/node_modules/.tamblo-installed"
}

# copy_if_changed SRC DEST: copies when DEST is missing or differs.
copy_if_changed() {
  cmp -s "$1" "$2" 2>/dev/null && return 0
  mkdir -p "$(dirname "$2")"
  cp "$1" "$2"
}

# The browser libraries (assets/, built into the program), Bootstrap and Font
# Awesome under the web root (served as static files), and the browser-test
# driver (tests/e2e/).
install_web_dependencies() {
  ensure_node
  npm_ci assets
  local nm="$TAMBLO_ROOT/assets/node_modules" www="$TAMBLO_ROOT/wwwroot" f
  copy_if_changed "$nm/bootstrap/dist/css/bootstrap.min.css" "$www/css/bootstrap.min.css"
  copy_if_changed "$nm/bootstrap/dist/js/bootstrap.bundle.min.js" "$www/js/bootstrap.bundle.min.js"
  copy_if_changed "$nm/@fortawesome/fontawesome-free/css/all.min.css" "$www/css/all.min.css"
  for f in "$nm/@fortawesome/fontawesome-free/webfonts/"*; do
    copy_if_changed "$f" "$www/webfonts/$(basename "$f")"
  done
  if [ -f "$TAMBLO_ROOT/tests/e2e/package-lock.json" ]; then
    npm_ci tests/e2e
  fi
}

# nginx for the deployment test, the benchmarks and deploy/install. The
# package would start its own service on port 80 at once; it is kept from
# doing so, the scripts and the administrator start it themselves.
install_nginx() {
  command -v nginx >/dev/null && return 0
  local policy=/usr/sbin/policy-rc.d made_policy=0
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' | as_root tee "$policy" >/dev/null
    as_root chmod 755 "$policy"
    made_policy=1
  fi
  install_packages nginx || { [ "$made_policy" = 1 ] && as_root rm -f "$policy"; return 1; }
  [ "$made_policy" = 1 ] && as_root rm -f "$policy"
  return 0
}

firebird_listening() {
  (exec 3<>/dev/tcp/127.0.0.1/$TAMBLO_FB_PORT) 2>/dev/null
}

# Starts the Firebird server on 127.0.0.1:3050 (no systemd here) and sets SYSDBA's
# password. Reuses a server that is already running.
start_firebird() {
  if ! firebird_listening; then
    log "starting the Firebird server"
    as_root mkdir -p /run/firebird3.0
    as_root chown firebird:firebird /run/firebird3.0
    as_root su -s /bin/sh firebird -c '/usr/sbin/fbguard -daemon -forever'
    local i
    for i in $(seq 1 100); do
      firebird_listening && break
      sleep 0.1
    done
    firebird_listening || { log "the Firebird server did not start"; return 1; }
  fi
  set_sysdba_password
}

fb_isql() { isql-fb -q "$@"; }

# Sets SYSDBA's password to the one the data module uses. The package writes a
# random first password to SYSDBA.password; a scratch database opened with it
# lets us change it.
set_sysdba_password() {
  local probe=/tmp/tamblo-firebird/password-probe.fdb
  as_root mkdir -p /tmp/tamblo-firebird
  as_root chown firebird:firebird /tmp/tamblo-firebird
  as_root chmod 0777 /tmp/tamblo-firebird
  if [ ! -e "$probe" ]; then
    local pw
    pw="$(. /etc/firebird/3.0/SYSDBA.password 2>/dev/null; echo "${ISC_PASSWORD:-}")"
    local p
    for p in "$TAMBLO_SYSDBA_PASSWORD" "$pw" masterkey; do
      [ -n "$p" ] || continue
      if printf "CREATE DATABASE '127.0.0.1/%s:%s' USER 'SYSDBA' PASSWORD '%s';\n" \
          "$TAMBLO_FB_PORT" "$probe" "$p" | fb_isql >/dev/null 2>&1; then
        break
      fi
    done
  fi
  local p
  for p in "$TAMBLO_SYSDBA_PASSWORD" "$(. /etc/firebird/3.0/SYSDBA.password 2>/dev/null; echo "${ISC_PASSWORD:-}")" masterkey; do
    [ -n "$p" ] || continue
    if printf "ALTER USER SYSDBA PASSWORD '%s';\nCOMMIT;\n" "$TAMBLO_SYSDBA_PASSWORD" |
        fb_isql -user SYSDBA -password "$p" "127.0.0.1/$TAMBLO_FB_PORT:$probe" >/dev/null 2>&1; then
      return 0
    fi
  done
  log "could not set the SYSDBA password"
  return 1
}

# Configures and builds a build directory: build_tree DIR [cmake args...]
build_tree() {
  local dir="$1"; shift
  if [ ! -f "$TAMBLO_ROOT/$dir/build.ninja" ]; then
    cmake -S "$TAMBLO_ROOT" -B "$TAMBLO_ROOT/$dir" -G Ninja "$@" >/dev/null
  else
    cmake "$TAMBLO_ROOT/$dir" "$@" >/dev/null
  fi
  cmake --build "$TAMBLO_ROOT/$dir"
}

# The isql target of a database: HOST/PORT:PATH, or PATH for the embedded
# engine: database_target HOST PATH [PORT].
database_target() {
  if [ -n "$1" ]; then printf '%s/%s:%s' "$1" "${3:-$TAMBLO_FB_PORT}" "$2"; else printf '%s' "$2"; fi
}

# isql as SYSDBA: sysdba_isql [isql arguments...]
sysdba_isql() {
  ISC_USER=SYSDBA ISC_PASSWORD="$TAMBLO_SYSDBA_PASSWORD" isql-fb -q "$@"
}

# The schema version of a database (1 when it has no version table):
# database_version HOST PATH [PORT].
database_version() {
  local target out
  target="$(database_target "$1" "$2" "${3:-}")"
  out="$(printf "SET HEADING OFF;\nSELECT 'V=' || COALESCE(MAX(VERSAO), 1) FROM TAMBLO_VERSAO;\n" |
    sysdba_isql "$target" 2>&1 || true)"
  if [[ "$out" =~ V=([0-9]+) ]]; then
    echo "${BASH_REMATCH[1]}"
  elif [[ "$out" == *"TAMBLO_VERSAO"* ]]; then
    echo 1
  else
    log "não foi possível ler a versão do banco $target: $out"
    return 1
  fi
}

# The migrations, in order: db/migrations/NNN-*.sql.
migration_files() {
  ls "$TAMBLO_ROOT"/db/migrations/[0-9][0-9][0-9]-*.sql 2>/dev/null | sort
}

# Applies to the database the migrations above its version, each in its own
# isql run (a failed one stops the upgrade where it failed), then gives the
# node users what new tables and generators need:
# upgrade_database HOST PATH [PORT].
upgrade_database() {
  local host="$1" path="$2" port="${3:-}" target version f n
  target="$(database_target "$host" "$path" "$port")"
  version="$(database_version "$host" "$path" "$port")"
  if [ "$version" = 1 ]; then
    # Databases made before the version table existed.
    printf "CREATE TABLE TAMBLO_VERSAO (VERSAO INTEGER NOT NULL, APLICADA TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL, CONSTRAINT PK_TAMBLO_VERSAO PRIMARY KEY (VERSAO));\nCOMMIT;\nINSERT INTO TAMBLO_VERSAO (VERSAO) VALUES (1);\nCOMMIT;\n" |
      sysdba_isql "$target" >/dev/null 2>&1 || true
  fi
  while read -r f; do
    [ -n "$f" ] || continue
    n="$(basename "$f")"
    n=$((10#${n%%-*}))
    [ "$n" -gt "$version" ] || continue
    log "aplicando a migração $(basename "$f") em $target"
    { printf "SET SQL DIALECT 3;\nSET NAMES UTF8;\n"; cat "$f"; } |
      sysdba_isql -b -ch UTF8 "$target"
  done < <(migration_files)
  grant_node_users "$host" "$path" "$port"
}

# The node users of a database are the users granted SELECT on its version
# table (create_node_user does it). Each gets what a web node needs on every
# table, generator, procedure and exception there is now: reading and
# writing rows, taking keys, running procedures, the triggers' refusals; the
# version table only read. Nothing
# else: no DDL, no user management. Idempotent; upgrade_database runs it
# after the migrations: grant_node_users HOST PATH [PORT].
grant_node_users() {
  sysdba_isql -b "$(database_target "$1" "$2" "${3:-}")" <<'SQL'
SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE u VARCHAR(63) CHARACTER SET UNICODE_FSS;
  DECLARE r VARCHAR(63) CHARACTER SET UNICODE_FSS;
  DECLARE v SMALLINT;
BEGIN
  FOR SELECT DISTINCT TRIM(p.RDB$USER) FROM RDB$USER_PRIVILEGES p
      JOIN RDB$RELATIONS t ON t.RDB$RELATION_NAME = p.RDB$RELATION_NAME
      WHERE p.RDB$RELATION_NAME = 'TAMBLO_VERSAO' AND p.RDB$USER_TYPE = 8
        AND p.RDB$PRIVILEGE = 'S' AND p.RDB$USER <> 'SYSDBA' AND p.RDB$USER <> t.RDB$OWNER_NAME
      INTO :u DO
  BEGIN
    FOR SELECT TRIM(RDB$RELATION_NAME), IIF(RDB$VIEW_BLR IS NULL, 0, 1) FROM RDB$RELATIONS
        WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$RELATION_NAME <> 'TAMBLO_VERSAO'
        INTO :r, :v DO
      EXECUTE STATEMENT 'GRANT ' || IIF(v = 0, 'SELECT, INSERT, UPDATE, DELETE', 'SELECT') ||
        ' ON "' || r || '" TO USER "' || u || '"';
    FOR SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS
        WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 INTO :r DO
      EXECUTE STATEMENT 'GRANT USAGE ON SEQUENCE "' || r || '" TO USER "' || u || '"';
    FOR SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES
        WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 INTO :r DO
      EXECUTE STATEMENT 'GRANT EXECUTE ON PROCEDURE "' || r || '" TO USER "' || u || '"';
    FOR SELECT TRIM(RDB$EXCEPTION_NAME) FROM RDB$EXCEPTIONS
        WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 INTO :r DO
      EXECUTE STATEMENT 'GRANT USAGE ON EXCEPTION "' || r || '" TO USER "' || u || '"';
  END
END^
SET TERM ; ^
COMMIT;
SQL
}

# The password of a node user: the first line of FILE. When FILE does not
# exist, a new random password is written there first, readable by its
# owner only (give the nodes' group read access): node_password FILE
node_password() {
  local file="$1" pw=""
  if [ ! -e "$file" ]; then
    pw="$(head -c 24 /dev/urandom | base64 | tr -d '/+=')"
    (umask 077 && mkdir -p "$(dirname "$file")" && printf '%s\n' "$pw" >"$file")
    log "nova senha gravada em $file"
  fi
  IFS= read -r pw <"$file" || true
  pw="${pw%$'\r'}"
  [ -n "$pw" ] || { log "o arquivo de senha $file está vazio"; return 1; }
  printf '%s' "$pw"
}

# Creates the Firebird user USER (or gives it the new password) and makes it
# a node user of the database (grant_node_users):
# create_node_user HOST PATH PORT USER PASSWORD
create_node_user() {
  local host="$1" path="$2" port="$3" user="$4" pw="$5"
  if ! [[ "$user" =~ ^[A-Za-z][A-Za-z0-9_]{0,30}$ ]]; then
    log "nome de usuário inválido: $user (letras sem acento, algarismos e _, até 31)"
    return 1
  fi
  if [ "${user^^}" = SYSDBA ]; then
    log "o usuário dos nós não pode ser o SYSDBA"
    return 1
  fi
  local q="'"
  printf "CREATE OR ALTER USER %s PASSWORD '%s';\nCOMMIT;\nGRANT SELECT ON TAMBLO_VERSAO TO USER %s;\nCOMMIT;\n" \
    "$user" "${pw//$q/$q$q}" "$user" | sysdba_isql -b "$(database_target "$host" "$path" "$port")"
  grant_node_users "$host" "$path" "$port"
}
