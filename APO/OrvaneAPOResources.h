// Resource ids of OrvaneAPO.dll (read by the resource compiler and the code).
#pragma once

#define IDR_ORVANEAPOLFX 101
