#pragma once
#include <QString>

// The folders under the one the webPath setting names ("~" expanded): the web pages, the web
// cam's picture and the imagery's pictures on their way all go below it.
QString webBaseFolder();        // the setting itself
QString webFolder();            // <base>/NivoWeb: the pages, their pictures, the web-cam picture
QString webTemporaryFolder();   // <base>/NivoTemp/: the imagery's downloads before they are shown
