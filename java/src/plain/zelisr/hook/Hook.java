package zelisr.hook;

/**
 * The test hook of the registry classes, in its plain form: switched off for good.
 *
 * <p>{@link #ON} and {@link #SCRIPTED} are compile-time constants false, so javac drops every
 * {@code if (Hook.ON)} and {@code if (Hook.SCRIPTED)} block from the registry classes, and their
 * class files refer to no hook at all. The reference jar is compiled against this class without
 * containing it (nor {@link ArrayRule}); the scripted test jars are compiled from the same registry
 * sources against another Hook with the same members, and contain it.
 */
public final class Hook {
    public static final boolean ON = false;

    /** Whether the registry is the scripted one: guards its once-only registrations (onReset). */
    public static final boolean SCRIPTED = false;

    /** Returned by {@link #before} when the call goes ahead normally. */
    public static final Object PROCEED = new Object();

    private Hook() {
    }

    public static Object before(String key, Object... args) {
        return PROCEED;
    }

    public static Object beforeAccessor(Object exception, String key, Object... args) {
        return PROCEED;
    }

    /** Nothing is ever reset in the plain registry. */
    public static void onReset(Runnable action) {
    }
}
