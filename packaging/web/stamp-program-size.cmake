# Writes the size of the site's zorva.wasm into its zorva.js, where pre.js
# holds the placeholder: the loading bar's program total, which a host that
# compresses the program does not send (browsers give a page the decoded
# bytes and the compressed length). cmake -DSITE=<site folder> -P this file.
file(SIZE ${SITE}/zorva.wasm size)
file(READ ${SITE}/zorva.js js)
string(REPLACE "@ZORVA_PROGRAM_BYTES@" "${size}" js "${js}")
file(WRITE ${SITE}/zorva.js "${js}")
