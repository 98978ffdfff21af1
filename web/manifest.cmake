# Writes files.json beside the page: the byte size of each file the page downloads before it starts.
file(SIZE ${PAGE}/tram.wasm wasm)
file(SIZE ${PAGE}/tram.data data)
file(WRITE ${PAGE}/files.json "{\"tram.wasm\": ${wasm}, \"tram.data\": ${data}}\n")
