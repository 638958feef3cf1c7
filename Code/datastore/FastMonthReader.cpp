#include "FastMonthReader.h"

bool FastMonthReader::read(const char *, const char *, MonthHeader *, WeatherSample *)
{
    return false;
}
bool FastMonthReader::checkXMLVersion(const char **, const char *)
{
    return false;
}
bool FastMonthReader::checkFileEncoding(const char **, const char *)
{
    return false;
}
bool FastMonthReader::moveToDict(const char **, const char *)
{
    return false;
}
bool FastMonthReader::extractSampleFromFile(WeatherSample *, const char **, const char *)
{
    return false;
}
