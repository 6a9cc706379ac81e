#pragma once
// The system locale's abbreviated country name ("USA", "DEU"), as help file
// names carry it.
#include <string>

std::string SystemCountryAbbreviation();
