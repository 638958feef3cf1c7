#pragma once
#include "AlertPanelHost.h"
#include "DocumentHost.h"
#include "LogWindowHost.h"
#include "PresentationHost.h"

// Everything the controller asks of the windows, one interface per part of the program that
// owns windows. The window library implements it; a headless run uses HeadlessUiHost, which
// shows nothing.
class NivoUiHost : public AlertPanelHost,
                   public LogWindowHost,
                   public DocumentHost,
                   public PresentationHost
{
public:
    ~NivoUiHost() override = default;
};
