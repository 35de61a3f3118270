# Names a plug-in's LV2 class beside lv2:Plugin in the dsp.ttl that
# juce_lv2_helper writes (JUCE 7 writes lv2:Plugin alone). Safe to run again
# on a file it has already changed.
#
#   cmake -DTTL=<dsp.ttl> -DURI=<plug-in URI> -DCLASS=<lv2:SomeClass> -P SetLv2Class.cmake

foreach(argument IN ITEMS TTL URI CLASS)
    if(NOT ${argument})
        message(FATAL_ERROR "SetLv2Class.cmake needs -D${argument}=...")
    endif()
endforeach()

file(READ "${TTL}" ttl)

string(FIND "${ttl}" "<${URI}>\n" subject)
if(subject EQUAL -1)
    message(FATAL_ERROR "${TTL} does not describe <${URI}>")
endif()

# The subject's type statement, wherever JUCE puts it among the subject's
# statements (with an editor, ui:ui comes first): "a lv2:Plugin" alone or with
# a class from an earlier run.
string(SUBSTRING "${ttl}" 0 ${subject} before)
string(SUBSTRING "${ttl}" ${subject} -1 description)

set(typeStatement "([\n][ \t]+)a[ \t]+lv2:Plugin([ \t]*,[ \t]*lv2:[A-Za-z]+)?[ \t]*([;.])")
if(NOT description MATCHES "${typeStatement}")
    message(FATAL_ERROR "${TTL}: no lv2:Plugin type statement for <${URI}>")
endif()

string(REGEX REPLACE "${typeStatement}" "\\1a lv2:Plugin , ${CLASS} \\3" description "${description}")
set(result "${before}${description}")

if(NOT result STREQUAL ttl)
    file(WRITE "${TTL}" "${result}")
endif()
