#!/usr/bin/env bash
# Makes the test certificates of the default simulated world with the openssl
# command: a test CA (ROOT), the office network's RADIUS server certificate,
# two client certificates of the user's store (one long expired) and one of
# the machine's store (DER). The private keys are thrown away: the simulated
# world only reads the certificates. Run it from anywhere; it rewrites the
# files beside it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

mkdir -p db
: > db/index.txt
echo 1000 > db/serial
cat > ca.cnf <<'CNF'
[ca]
default_ca = test_ca
[test_ca]
dir = .
database = db/index.txt
serial = db/serial
new_certs_dir = db
default_md = sha256
policy = any
unique_subject = no
copy_extensions = none
[any]
commonName = supplied
organizationName = optional
countryName = optional
[v3_ca]
basicConstraints = critical, CA:true
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[server]
basicConstraints = CA:false
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = DNS:radius.office.quenor.example
[client]
basicConstraints = CA:false
keyUsage = critical, digitalSignature
extendedKeyUsage = clientAuth
CNF

key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null; }

# name, subject, extension section, start, end
issue() {
  key "$1.key"
  openssl req -new -key "$1.key" -subj "$2" -out "$1.csr"
  openssl ca -batch -config ca.cnf -cert ca.pem -keyfile ca.key -in "$1.csr" -out "$1.pem" \
    -extensions "$3" -startdate "$4" -enddate "$5" -notext 2>/dev/null
}

key ca.key
openssl req -new -key ca.key -subj "/C=US/O=Quenor Test/CN=Quenor Test CA" -out ca.csr
openssl ca -batch -selfsign -config ca.cnf -keyfile ca.key -in ca.csr -out ca.pem -extensions v3_ca \
  -startdate 20250101000000Z -enddate 20451231235959Z -notext 2>/dev/null

issue server "/C=US/O=Quenor Test/CN=radius.office.quenor.example" server 20250101000000Z 20441231235959Z
issue carol "/C=US/O=Quenor Test/CN=carol@quenor.example" client 20250101000000Z 20441231235959Z
issue carol-old "/C=US/O=Quenor Test/CN=carol-old@quenor.example" client 20200101000000Z 20211231235959Z
issue machine "/C=US/O=Quenor Test/CN=QUENOR-PC" client 20250101000000Z 20441231235959Z

rm -rf "$here/ROOT" "$here/UserMY" "$here/MachineMY" "$here/Server"
mkdir -p "$here/ROOT" "$here/UserMY" "$here/MachineMY" "$here/Server"
# The alias of a trusted-certificate block is the store's friendly name.
openssl x509 -in ca.pem -setalias "Quenor Test Root" -trustout -out "$here/ROOT/QuenorTestCA.pem"
openssl x509 -in carol.pem -setalias "Carol" -trustout -out "$here/UserMY/Carol.pem"
openssl x509 -in carol-old.pem -setalias "Carol (2021)" -trustout -out "$here/UserMY/CarolExpired.pem"
openssl x509 -in machine.pem -outform DER -out "$here/MachineMY/QuenorPC.der"
openssl x509 -in server.pem -out "$here/Server/RadiusOffice.pem"
echo "certificates written to $here"
