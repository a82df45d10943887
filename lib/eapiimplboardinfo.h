// Board strings and values.
#pragma once

#include <cstdint>

struct BoardInfoState {};

uint32_t EApiBoardGetStringAImpl(uint32_t Id, char* pBuffer, uint32_t* pBufLen);
uint32_t EApiBoardGetValueImpl(uint32_t Id, uint32_t* pValue);
