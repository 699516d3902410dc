#!/bin/bash
# Builds tls.zoq for Linux and Windows and runs it against loopback TLS servers (openssl s_server,
# the STARTTLS server smtp_server.py, the web socket server wss_server.py). Most use a certificate
# made here and trusted (on Linux through SSL_CERT_FILE, on Windows in the root store of a wine
# prefix of this test's own); an HTTPS and an SMTP server use one the program does not trust.
#   tls.sh ZOQ WORK_DIR
set -u
zoq=$1
here=$(cd "$(dirname "$0")" && pwd -P)
mkdir -p "$2" && work=$(cd "$2" && pwd -P)/engine_api_tls
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v openssl > /dev/null || { echo "SKIPPED: the openssl tool is missing"; exit 77; }
command -v python3 > /dev/null || { echo "SKIPPED: python3 is missing"; exit 77; }
servers=()
wine=$(command -v wine64 || ls /usr/lib/wine/wine64 2>/dev/null)
wineserver=$(command -v wineserver || ls /usr/lib/wine/wineserver64 2>/dev/null)
export WINEDEBUG=-all
finish() {
    for pid in "${servers[@]}"; do kill "$pid" 2> /dev/null; done
    [ -d "$work/wineprefix" ] && [ -n "$wineserver" ] && WINEPREFIX=$work/wineprefix "$wineserver" -k 2> /dev/null
}
trap finish EXIT

# serve NAME: a self-signed certificate for localhost and 127.0.0.1, and the servers that use it.
serve() {
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.pem" -days 1 -subj "/CN=localhost" \
        -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" 2> /dev/null || fail "openssl cannot make a certificate"
    openssl s_server -accept 127.0.0.1:0 -cert "$1.pem" -key "$1.key" -WWW < /dev/null > "$1.log" 2>&1 &
    servers+=($!)
    python3 "$here/smtp_server.py" "$1.pem" "$1.key" "$1.smtp.log" > "$1.smtp" 2>&1 &
    servers+=($!)
}
port_of() {
    for _ in $(seq 100); do
        port=$(sed -n 's/^ACCEPT .*:\([0-9]*\)$/\1/p; s/^port \([0-9]*\)$/\1/p' "$1")
        [ -n "$port" ] && { echo "$port"; return; }
        sleep 0.1
    done
    fail "the server of $1 did not start: $(cat "$1")"
}
echo hello > index.txt
seq 1 40000 > big.txt # many records
serve trusted
serve untrusted
trusted=$(port_of trusted.log) untrusted=$(port_of untrusted.log)
trusted_mail=$(port_of trusted.smtp) untrusted_mail=$(port_of untrusted.smtp)
# A server that speaks TLS 1.1 at most, with the trusted certificate.
openssl s_server -accept 127.0.0.1:0 -cert trusted.pem -key trusted.key -WWW -tls1_1 -cipher 'DEFAULT:@SECLEVEL=0' \
    < /dev/null > old.log 2>&1 &
servers+=($!)
old=$(port_of old.log)
# A server that answers with the trusted certificate only to a client that names localhost.
openssl s_server -accept 127.0.0.1:0 -cert untrusted.pem -key untrusted.key -servername localhost \
    -cert2 trusted.pem -key2 trusted.key -WWW < /dev/null > named.log 2>&1 &
servers+=($!)
named=$(port_of named.log)
python3 "$here/wss_server.py" trusted.pem trusted.key > wss.log 2>&1 &
servers+=($!)
wss=$(port_of wss.log)
cp "$here/tls.zoq" .

# wine_prefix: a prefix whose registry is this test's copy of the shared one (its drive_c is
# shared), with the trusted certificate added to the user's root store.
wine_prefix() {
    local shared=$(dirname "$work")/wineprefix prefix=$work/wineprefix
    [ -f "$shared/system.reg" ] || fail "the shared wine prefix is missing"
    mkdir -p "$prefix/dosdevices" && cp "$shared"/*.reg "$shared/.update-timestamp" "$prefix/" &&
        ln -s "$shared/drive_c" "$prefix/drive_c" && ln -s ../drive_c "$prefix/dosdevices/c:" &&
        ln -s / "$prefix/dosdevices/z:" || fail "cannot make the wine prefix"
    local der=$(openssl x509 -in trusted.pem -outform DER | od -An -v -tx1 | tr -d ' \n')
    local sha=$(openssl x509 -in trusted.pem -noout -fingerprint -sha1 | sed 's/.*=//; s/://g')
    # A stored certificate: property 32 (the encoded certificate), flags 1, its length, its bytes.
    local length=$((${#der} / 2))
    local blob=2000000001000000$(printf '%02x%02x%02x%02x' $((length & 255)) $((length >> 8 & 255)) $((length >> 16 & 255)) 0)$der
    WINEPREFIX=$prefix "$wine" reg add "HKCU\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\$sha" \
        /v Blob /t REG_BINARY /d "$blob" /f > reg.log 2>&1 || fail "cannot trust the certificate: $(cat reg.log)"
}

for target in linux windows; do
    TMPDIR=$(dirname "$work")/tmp "$zoq" -C -Q -p "$target" -s build.linux_bundle=0 -s build.windows_bundle=0 \
        tls.zoq > build.log 2>&1 || { cat build.log >&2; fail "$target: the build failed"; }
    expected="tls passed"
    if [ "$target" = linux ]; then
        SSL_CERT_FILE=$work/trusted.pem SSL_CERT_DIR=$work ./tls "$trusted" "$untrusted" "$trusted_mail" "$untrusted_mail" "$old" "$wss" "$named" > stdout 2> stderr
    else
        [ -n "$wine" ] || { echo "wine64 is missing: the Windows build is not run"; continue; }
        wine_prefix
        WINEPREFIX=$work/wineprefix "$wine" ./tls.exe "$trusted" "$untrusted" "$trusted_mail" "$untrusted_mail" "$old" "$wss" "$named" 2> stderr | tr -d '\r' > stdout
    fi
    [ "$(cat stdout)" = "$expected" ] || fail "$target: $(cat stdout stderr)"
    # The SMTP servers saw the logins and the message inside TLS, nothing in clear.
    [ "$(grep -c '^login: AUTH PLAIN' trusted.smtp.log)" = 1 ] && grep -q '^message: Subject: over TLS, [0-9]\{6\} bytes' trusted.smtp.log &&
        [ "$(grep -c '^login: AUTH PLAIN' untrusted.smtp.log)" = 1 ] && ! grep -q '^in clear' ./*.smtp.log ||
        fail "$target: the SMTP servers saw: $(cat ./*.smtp.log)"
    rm -f ./*.smtp.log
    echo "$target: $expected"
done
