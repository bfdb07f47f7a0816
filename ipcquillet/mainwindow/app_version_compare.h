#pragma once
// Reading and comparing the program's version texts ("V2.1.0.0"): the text
// is read in upper case as "V" and four whole numbers separated by points;
// a number the text does not reach stays 0, so a text without the leading
// "V" is 0.0.0.0. Pure functions, any thread.
#include <QString>

#include <array>

using AppVersionNumbers = std::array<int, 4>;

AppVersionNumbers parseAppVersion(const QString &text);

// True exactly when received is newer than own: the first position where
// the numbers differ decides.
bool isNewerAppVersion(const QString &received, const QString &own);
