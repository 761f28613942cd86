# Builds the editor page (web/editor) into one self-contained HTML file and
# embeds it in the editor library as ":/tiptap-editor.html". Included from the
# directory that defines larkspindle_editorpage, so the generated file is visible there.
find_program(LARKSPINDLE_NODE node REQUIRED)
find_program(LARKSPINDLE_NPM npm REQUIRED)

set(editor_page_dir ${PROJECT_SOURCE_DIR}/web/editor)
set(editor_page_out ${CMAKE_CURRENT_BINARY_DIR}/editor-page)
set(editor_page_html ${editor_page_out}/tiptap-editor.html)
# Written after each install; also what scripts/setup checks, so a tree
# prepared by scripts/setup installs nothing again here.
set(editor_page_npm_stamp ${editor_page_dir}/node_modules/.larkspindle-lock-stamp)

add_custom_command(
    OUTPUT ${editor_page_npm_stamp}
    COMMAND ${CMAKE_COMMAND} -DNPM=${LARKSPINDLE_NPM} -DDIR=${editor_page_dir}
            -P ${editor_page_dir}/NpmCi.cmake
    DEPENDS ${editor_page_dir}/package.json ${editor_page_dir}/package-lock.json
            ${editor_page_dir}/NpmCi.cmake
    COMMENT "Installing the editor page's npm packages"
    VERBATIM)

file(GLOB_RECURSE editor_page_sources CONFIGURE_DEPENDS ${editor_page_dir}/src/*)
add_custom_command(
    OUTPUT ${editor_page_html}
    COMMAND ${LARKSPINDLE_NODE} ${editor_page_dir}/build.mjs ${editor_page_html}
    DEPENDS ${editor_page_sources} ${editor_page_dir}/build.mjs ${editor_page_npm_stamp}
    WORKING_DIRECTORY ${editor_page_dir}
    COMMENT "Bundling the editor page"
    VERBATIM)

set_source_files_properties(${editor_page_html} PROPERTIES GENERATED TRUE)
qt_add_resources(larkspindle_editorpage "tiptap_editor_page"
    PREFIX "/"
    BASE ${editor_page_out}
    FILES ${editor_page_html})
