/*
 * Prints what the macros of EApi.h that are more than a number give, one line each: "NAME
 * VALUE" for the constants built by an expression, "NAME ARGUMENT... RESULT" for a
 * function-like macro with a few arguments, in decimal (PnP letters as letters), so that the
 * Python package's numbers and encoders can be held against the header itself.
 */
#include <stdint.h>
#include <stdio.h>

#include "EApi.h"

#define VALUE(name) printf("%s %lld\n", #name, (long long)(name))
#define ONE(name, a) printf("%s %lld %lld\n", #name, (long long)(a), (long long)name(a))
#define THREE(name, a, b, c)                                                                  \
    printf("%s %lld %lld %lld %lld\n", #name, (long long)(a), (long long)(b), (long long)(c), \
           (long long)name(a, b, c))

static const uint32_t kWords[] = {0u,          1u,          0x45u,       0x7Fu,       0x80u,
                                  0xFFu,       0x150u,      0x3FFu,      0x1234u,     0xF250u,
                                  0xF800u,     0xA741u,     0x2C44u,     0x00070003u, 0x01000000u,
                                  0x40000005u, 0x80001234u, 0xC0000010u, 0xFFFFFFFFu};

static void Pnp(char a, char b, char c, uint32_t number) {
    printf("EAPI_CREATE_PNPID %c %c %c %lld\n", a, b, c, (long long)EAPI_CREATE_PNPID(a, b, c));
    printf("EAPI_CREATE_CUST_ID %c %c %c %lld %lld\n", a, b, c, (long long)number,
           (long long)EAPI_CREATE_CUST_ID(a, b, c, number));
}

int main(void) {
    VALUE(EAPI_VERSION);
    VALUE(EAPI_I2C_STD_CMD);
    VALUE(EAPI_I2C_EXT_CMD);
    VALUE(EAPI_I2C_NO_CMD);
    VALUE(EAPI_I2C_CMD_TYPE_MASK);
    VALUE(EAPI_ID_GPIO_GPIO00);
    VALUE(EAPI_ID_GPIO_GPIO01);
    VALUE(EAPI_ID_GPIO_GPIO02);
    VALUE(EAPI_ID_GPIO_GPIO03);
    VALUE(EAPI_ID_GPIO_GPIO04);
    VALUE(EAPI_ID_GPIO_GPIO05);
    VALUE(EAPI_ID_GPIO_GPIO06);
    VALUE(EAPI_ID_GPIO_GPIO07);
    VALUE(EAPI_ID_GPIO_BANK00);
    VALUE(EAPI_ID_GPIO_BANK01);
    VALUE(EAPI_ID_GPIO_BANK02);
    for (size_t i = 0; i < sizeof kWords / sizeof kWords[0]; ++i) {
        const uint32_t x = kWords[i];
        ONE(EAPI_VER_GET_VER, x);
        ONE(EAPI_VER_GET_REV, x);
        ONE(EAPI_VER_GET_BUILD, x);
        ONE(EAPI_PNPID_SWAP16, x & 0xFFFFu);
        ONE(EAPI_DECODE_CELCIUS, x);
        ONE(EAPI_I2C_ENC_7BIT_ADDR, x);
        ONE(EAPI_I2C_DEC_7BIT_ADDR, x);
        ONE(EAPI_I2C_ENC_10BIT_ADDR, x);
        ONE(EAPI_I2C_IS_10BIT_ADDR, x);
        ONE(EAPI_I2C_IS_7BIT_ADDR, x);
        ONE(EAPI_I2C_ENC_STD_CMD, x);
        ONE(EAPI_I2C_ENC_EXT_CMD, x);
        ONE(EAPI_I2C_IS_EXT_CMD, x);
        ONE(EAPI_I2C_IS_STD_CMD, x);
        ONE(EAPI_I2C_IS_NO_CMD, x);
        ONE(EAPI_GPIO_GPIO_ID, x);
        ONE(EAPI_GPIO_BANK_ID, x);
    }
    const int celsius[] = {-40, 0, 25, 45, 100};
    for (size_t i = 0; i < sizeof celsius / sizeof celsius[0]; ++i) {
        ONE(EAPI_ENCODE_CELCIUS, celsius[i]);
    }
    THREE(EAPI_VER_CREATE, 1, 0, 0);
    THREE(EAPI_VER_CREATE, 0, 7, 3);
    THREE(EAPI_VER_CREATE, 0x1FF, 0x102, 0x12345);
    Pnp('Z', 'E', 'P', 0x168);
    Pnp('Q', 'A', 'L', 0);
    Pnp('P', 'M', 'G', 0xFFF);
    return 0;
}
