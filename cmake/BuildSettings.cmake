# The two build settings: the approved update server's host name and the SHA-1 thumbprint of the
# publisher's certificate. The defaults are the test and demo configuration.
set(ORVEL_APPROVED_SERVER_HOST "updates.orvel.test" CACHE STRING
    "Host name of the approved update server")
set(ORVEL_EXPECTED_CERTIFICATE_THUMBPRINT "83FCB0AAC56DE787C91689FDFE5DA272E55A847B" CACHE STRING
    "SHA-1 thumbprint of the publisher's code-signing certificate (40 hexadecimal digits)")

if(ORVEL_APPROVED_SERVER_HOST STREQUAL "")
  message(FATAL_ERROR "ORVEL_APPROVED_SERVER_HOST must name the approved update server's host.")
endif()
if(NOT ORVEL_APPROVED_SERVER_HOST MATCHES "^[A-Za-z0-9.-]+$")
  message(FATAL_ERROR "ORVEL_APPROVED_SERVER_HOST must be a plain host name, not '${ORVEL_APPROVED_SERVER_HOST}'.")
endif()
if(NOT ORVEL_EXPECTED_CERTIFICATE_THUMBPRINT MATCHES "^[0-9A-Fa-f]+$")
  message(FATAL_ERROR "ORVEL_EXPECTED_CERTIFICATE_THUMBPRINT must be 40 hexadecimal digits.")
endif()
string(LENGTH "${ORVEL_EXPECTED_CERTIFICATE_THUMBPRINT}" _orvel_thumbprint_length)
if(NOT _orvel_thumbprint_length EQUAL 40)
  message(FATAL_ERROR "ORVEL_EXPECTED_CERTIFICATE_THUMBPRINT must be 40 hexadecimal digits.")
endif()
