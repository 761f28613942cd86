# The images compiled into the application library, under ":/". Files dropped
# into resources/images/ are picked up. The built editor page is compiled into
# the editor library instead (web/editor/EditorPage.cmake).
file(GLOB LARKSPINDLE_RESOURCE_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/images/*)
if(LARKSPINDLE_RESOURCE_FILES)
    qt_add_resources(larkspindle_core "larkspindle_resources"
        PREFIX "/"
        BASE ${CMAKE_CURRENT_LIST_DIR}
        FILES ${LARKSPINDLE_RESOURCE_FILES})
endif()
