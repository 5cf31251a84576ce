# SPDX-License-Identifier: MIT
# Writes the page's service worker: the list of the site's files and the
# digest of their contents, which names this build's cache.
#   cmake -DSITE=FOLDER -DFILES=a:b -DTEMPLATE=service_worker.js -P service_worker.cmake
string(REPLACE ":" ";" FILES "${FILES}")
set(digests "")
set(names "")
foreach(file ${FILES})
  file(SHA256 "${SITE}/${file}" digest)
  string(APPEND digests "${digest}")
  list(APPEND names "'${file}'")
endforeach()
string(SHA256 BUILD_DIGEST "${digests}")
string(SUBSTRING "${BUILD_DIGEST}" 0 16 BUILD_DIGEST)
list(JOIN names ", " SITE_FILES)
configure_file("${TEMPLATE}" "${SITE}/service_worker.js" @ONLY)
