#include "platform/FontWarmUp.h"

#ifdef VENDREL_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

TFontWarmUp::TFontWarmUp()
{
#ifdef VENDREL_HAVE_FONTCONFIG
    // FcInit makes the configuration every later fontconfig call (Qt's
    // included) shares; it never fails the program, at worst fonts fall back.
    m_reader = std::thread([] { FcInit(); });
#endif
}

TFontWarmUp::~TFontWarmUp()
{
    Wait();
}

void TFontWarmUp::Wait()
{
    if (m_reader.joinable())
        m_reader.join();
}
