# The committed artwork, checked as files, and the icon reader on it and on
# damaged streams.
smaylokhod_unit_test(icon_test assets/icon_test.cpp)
target_link_libraries(icon_test PRIVATE ico_reader)
smaylokhod_unit_test(sprite_file_test assets/sprite_file_test.cpp)
