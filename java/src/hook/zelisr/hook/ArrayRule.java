package zelisr.hook;

import java.util.function.Function;
import java.util.function.IntFunction;

/**
 * What {@link Hook#before} hands back to a listing method of the registry when a test rule
 * shapes its array: either a list of names from which the method builds its elements
 * (a null name gives a null element), or the index of an element of
 * the normal result to replace by null.
 */
public final class ArrayRule {
    private final String[] names;
    private final int nullIndex;

    private ArrayRule(String[] names, int nullIndex) {
        this.names = names;
        this.nullIndex = nullIndex;
    }

    public static ArrayRule ofNames(String[] names) {
        return new ArrayRule(names.clone(), -1);
    }

    public static ArrayRule nullAt(int index) {
        return new ArrayRule(null, index);
    }

    /**
     * Applies the rule to a listing: elements built from the names by make, or the normal result
     * with one element nulled.
     */
    public <T> T[] shape(T[] normal, Function<String, T> make, IntFunction<T[]> newArray) {
        if (names != null) {
            T[] out = newArray.apply(names.length);
            for (int i = 0; i < names.length; i++) {
                out[i] = names[i] == null ? null : make.apply(names[i]);
            }
            return out;
        }
        if (nullIndex >= normal.length) {
            throw new IllegalStateException("nullElement index " + nullIndex + " is past the end of a listing of " + normal.length);
        }
        T[] out = normal.clone();
        out[nullIndex] = null;
        return out;
    }
}
