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

# The subject's first statement, up to its ';': "<uri>\n\ta lv2:Plugin".
string(SUBSTRING "${ttl}" 0 ${subject} before)
string(SUBSTRING "${ttl}" ${subject} -1 description)
string(FIND "${description}" ";" statementEnd)
string(SUBSTRING "${description}" 0 ${statementEnd} statement)
string(SUBSTRING "${description}" ${statementEnd} -1 after)

if(NOT statement MATCHES "^<[^>]+>[ \t\r\n]+a[ \t]+lv2:Plugin([ \t]*,[ \t]*lv2:[A-Za-z]+)?[ \t]*$")
    message(FATAL_ERROR "${TTL}: unexpected type statement for <${URI}>: ${statement}")
endif()

set(result "${before}<${URI}>\n\ta lv2:Plugin , ${CLASS} ${after}")

if(NOT result STREQUAL ttl)
    file(WRITE "${TTL}" "${result}")
endif()
