#!/bin/bash
# Builds tls.zoq for Linux and Windows and runs it against two loopback TLS servers (openssl
# s_server): one with a certificate made here and trusted through SSL_CERT_FILE, one with a
# certificate the program does not trust. Windows builds have no TLS and must say so.
#   tls.sh ZOQ WORK_DIR
set -u
zoq=$1
here=$(cd "$(dirname "$0")" && pwd -P)
mkdir -p "$2" && work=$(cd "$2" && pwd -P)/engine_api_tls
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v openssl > /dev/null || { echo "SKIPPED: the openssl tool is missing"; exit 77; }
servers=()
trap 'for pid in "${servers[@]}"; do kill "$pid" 2> /dev/null; done' EXIT

# serve NAME: a self-signed certificate for localhost and 127.0.0.1, and a server that uses it.
serve() {
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.pem" -days 1 -subj "/CN=localhost" \
        -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" 2> /dev/null || fail "openssl cannot make a certificate"
    openssl s_server -accept 127.0.0.1:0 -cert "$1.pem" -key "$1.key" -WWW < /dev/null > "$1.log" 2>&1 &
    servers+=($!)
}
port_of() {
    for _ in $(seq 100); do
        port=$(sed -n 's/^ACCEPT .*:\([0-9]*\)$/\1/p' "$1.log")
        [ -n "$port" ] && { echo "$port"; return; }
        sleep 0.1
    done
    fail "the $1 server did not start: $(cat "$1.log")"
}
echo hello > index.txt
serve trusted
serve untrusted
trusted=$(port_of trusted) untrusted=$(port_of untrusted)
cp "$here/tls.zoq" .
wine=$(command -v wine64 || ls /usr/lib/wine/wine64 2>/dev/null)
for target in linux windows; do
    TMPDIR=$(dirname "$work")/tmp "$zoq" -C -Q -p "$target" -s build.linux_bundle=0 -s build.windows_bundle=0 \
        tls.zoq > build.log 2>&1 || { cat build.log >&2; fail "$target: the build failed"; }
    if [ "$target" = linux ]; then
        expected="tls passed"
        SSL_CERT_FILE=$work/trusted.pem SSL_CERT_DIR=$work ./tls "$trusted" "$untrusted" > stdout 2> stderr
    else
        [ -n "$wine" ] || { echo "wine64 is missing: the Windows build is not run"; continue; }
        expected="no TLS"
        WINEPREFIX=$(dirname "$work")/wineprefix WINEDEBUG=-all "$wine" ./tls.exe "$trusted" "$untrusted" 2> stderr |
            tr -d '\r' > stdout
    fi
    [ "$(cat stdout)" = "$expected" ] || fail "$target: $(cat stdout stderr)"
    echo "$target: $expected"
done
