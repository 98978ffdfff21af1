# Writes files.json beside the page (the byte size of each file the page downloads before it starts,
# of all the files the service worker keeps, and the build's version) and the service worker with that version and the list of files it keeps.
# The version is a digest of every file kept, so any change to any of them is a new version.
file(SIZE ${PAGE}/tram.wasm wasm)
file(SIZE ${PAGE}/tram.data data)
set(kept index.html page.js page.css manifest.webmanifest tram.js tram.wasm tram.data tram.worker.js
    icon-32.png icon-192.png icon-512.png icon-maskable-192.png icon-maskable-512.png apple-touch-icon.png)
set(digests "")
set(kept_bytes 0)
set(listed "\"./\"")
foreach(file ${kept})
    file(SHA256 ${PAGE}/${file} digest)
    file(SIZE ${PAGE}/${file} size)
    math(EXPR kept_bytes "${kept_bytes} + ${size}")
    string(APPEND digests "${digest}")
    string(APPEND listed ", \"${file}\"")
endforeach()
string(SHA256 version "${digests}")
string(SUBSTRING ${version} 0 16 version)
file(WRITE ${PAGE}/files.json
     "{\"tram.wasm\": ${wasm}, \"tram.data\": ${data}, \"kept\": ${kept_bytes}, \"version\": \"${version}\"}\n")
set(TRAM_PAGE_VERSION ${version})
set(TRAM_PAGE_FILES "${listed}, \"files.json\"")
configure_file(${SOURCE}/service-worker.js ${PAGE}/service-worker.js @ONLY)
