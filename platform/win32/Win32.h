#pragma once
// Everything that stands in for the Windows services the program uses.
#include "Broker.h"
#include "Debug.h"
#include "Errors.h"
#include "Ini.h"
#include "Module.h"
#include "Paths.h"
#include "Random.h"
#include "Registry.h"
#include "Sync.h"
#include "Time.h"
#include "Types.h"
#include "Window.h"
