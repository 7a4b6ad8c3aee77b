// The storeroom hub and the windows it adds: the document queries and the stock views.

#include "core/Openers.h"
#include "platform/ui/OpenModal.h"
#include "storeroom/Pdqkc.h"
#include "storeroom/Pkcbj.h"
#include "storeroom/Pkfbscx.h"
#include "storeroom/Pkfdbtj.h"
#include "storeroom/Pkfgl.h"
#include "storeroom/Pkfjhmx.h"
#include "storeroom/Pkflycx.h"
#include "storeroom/Pkfpdtj.h"
#include "storeroom/Pyxqbj.h"

// Declared ahead of its definition; it takes no arguments and returns nothing.
void RegisterOpeners_storeroom();

using ui::openModal;

// Pairs each of nine keys with openModal for the class of the same name, so each key string must
// stay spelled exactly as its window class; a new storeroom window needs its own line here and its
// header among the includes.
void RegisterOpeners_storeroom()
{
    RegisterOpener(QStringLiteral("TFkfgl"), openModal<TFkfgl>);
    RegisterOpener(QStringLiteral("TFkfjhmx"), openModal<TFkfjhmx>);
    RegisterOpener(QStringLiteral("TFkfpdtj"), openModal<TFkfpdtj>);
    RegisterOpener(QStringLiteral("TFkfdbtj"), openModal<TFkfdbtj>);
    RegisterOpener(QStringLiteral("TFkfbscx"), openModal<TFkfbscx>);
    RegisterOpener(QStringLiteral("TFkflycx"), openModal<TFkflycx>);
    RegisterOpener(QStringLiteral("TFdqkc"), openModal<TFdqkc>);
    RegisterOpener(QStringLiteral("TFkcbj"), openModal<TFkcbj>);
    RegisterOpener(QStringLiteral("TFyxqbj"), openModal<TFyxqbj>);
}
